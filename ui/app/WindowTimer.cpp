#include "WindowTimer.h"

#include <QEvent>
#include <QTimerEvent>

#include "Errors.h"
#include "HandlerGuard.h"

TTimer::TTimer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
    Rearm();
}

void TTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    Rearm();
}

void TTimer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Switching on may fail; that error is ours to report, not Qt's event delivery's.
        hollow::RunHandler([this] { Rearm(); });
    }
}

void TTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) {
        QWidget::timerEvent(event);
        return;
    }
    hollow::RunHandler([this] { emit Timer(); }, hollow::ReportHandlerErrorLater);
}

void TTimer::Rearm() {
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    if (!isEnabled() || interval_ <= 0) {
        return;
    }
    // Ticks are due at the interval from now, not coalesced into the desktop's coarser wake-ups.
    timerId_ = startTimer(interval_, Qt::PreciseTimer);
    if (timerId_ == 0) {
        throw EOutOfResources("Not enough timers available");
    }
}
