#pragma once

#include <exception>
#include <utility>

namespace hollow {

// Shows an error that escaped a handler in the application's error box; without our
// application object (a bare test harness) the error travels on.
void ReportHandlerError(const std::exception_ptr& error);
// The same, but once the current event is done (without our application object the error
// travels on from there). A timer's handler reports this way: Qt does not fire a timer again
// while its own handler still runs, and the ticks must go on underneath the box. So does a
// paint, which must finish before any box comes up.
void ReportHandlerErrorLater(const std::exception_ptr& error);

// The error policy of every event handler in every window: run the handler and stop its errors
// right here. An exception that unwinds through Qt's own event delivery skips Qt's clean-up
// there, so our controls run their handlers through this; the application's notify() remains
// the net for everything else.
template <typename Handler>
void RunHandler(Handler&& handler, void (*report)(const std::exception_ptr&) = ReportHandlerError) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        report(std::current_exception());
    }
}

}  // namespace hollow
