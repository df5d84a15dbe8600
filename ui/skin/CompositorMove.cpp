#include "CompositorMove.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool CompositorMove::Begin() {
    QWindow* handle = window().windowHandle();
    if (handle == nullptr || !handle->startSystemMove()) {
        return false;
    }
    // What reaches the window next ends the move, whatever the compositor sends.
    handle->installEventFilter(this);
    compositorMoving_ = true;
    return true;
}

bool CompositorMove::eventFilter(QObject* watched, QEvent* event) {
    return (compositorMoving_ || releaseMissed_) && !sendingToWindow_ &&
           watched == window().windowHandle() && OnWindowEvent(event);
}

bool CompositorMove::OnWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (compositorMoving_) {
                End();
            }
            // From here on the button is held for real.
            releaseMissed_ = false;
            return false;
        case QEvent::MouseButtonRelease: {
            const bool late = !compositorMoving_;
            // The compositor handing back the release at the end of its move; the press it
            // ends still holds the pointer in the window and takes it (never as a click).
            compositorMoving_ = false;
            releaseMissed_ = false;
            // One that comes after the move already ended belongs to nothing the window saw.
            return late && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        }
        case QEvent::MouseMove: {
            const auto& motion = *static_cast<QMouseEvent*>(event);
            if (compositorMoving_) {
                End();
            }
            if (!motion.buttons().testFlag(Qt::LeftButton)) {
                releaseMissed_ = false;  // the platform let go of the button itself
                return false;
            }
            SendAsHover(motion);
            return true;
        }
        case QEvent::Enter:
        case QEvent::Leave:
            if (compositorMoving_) {
                End();
            }
            return false;
        default:
            return false;
    }
}

void CompositorMove::End() {
    // The compositor has finished with the press (or never took it), and whatever it sent or
    // kept, Qt still holds the pointer for the widget pressed: every motion would go to it and
    // the next press would start from it. A release lets go of that grab; it is consumed like
    // any move's release, so the press does not become a click.
    compositorMoving_ = false;
    releaseMissed_ = true;
    if (!moving()) {
        return;
    }
    const QPointF local(grabOffset());
    const QPointF global(window().pos() + grabOffset());
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                        Qt::NoButton, QGuiApplication::keyboardModifiers());
    sendingToWindow_ = true;
    QCoreApplication::sendEvent(window().windowHandle(), &release);
    sendingToWindow_ = false;
    Ended();
}

void CompositorMove::SendAsHover(const QMouseEvent& motion) {
    // The platform still counts the left button held that the compositor kept: the motion is
    // a hover, over whatever lies under the pointer.
    QMouseEvent hover(QEvent::MouseMove, motion.position(), motion.scenePosition(),
                      motion.globalPosition(), Qt::NoButton,
                      motion.buttons() & ~Qt::MouseButtons(Qt::LeftButton), motion.modifiers());
    hover.setTimestamp(motion.timestamp());
    sendingToWindow_ = true;
    QCoreApplication::sendEvent(window().windowHandle(), &hover);
    sendingToWindow_ = false;
}
