#include "WindowTimer.h"

#include <QEvent>

#include "Errors.h"
#include "HandlerGuard.h"

TTimer::TTimer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
    // Ticks are due at the interval, not coalesced into the desktop's coarser wake-ups.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        hollow::RunHandler([this] { emit Timer(); }, hollow::ReportHandlerErrorLater);
    });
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

void TTimer::Rearm() {
    timer_.stop();
    if (!isEnabled() || interval_ <= 0) {
        return;
    }
    timer_.start(interval_);
    if (!timer_.isActive()) {
        throw EOutOfResources("Not enough timers available");
    }
}
