#include "WindowTimer.h"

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

void TTimer::setEnabled(bool on) {
    enabled_ = on;
    Rearm();
}

void TTimer::Rearm() {
    timer_.stop();
    if (!enabled_ || interval_ <= 0) {
        return;
    }
    timer_.start(interval_);
    if (!timer_.isActive()) {
        throw EOutOfResources("Not enough timers available");
    }
}
