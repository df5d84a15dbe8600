#include "TransparentForm.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include "Errors.h"
#include "TransImage.h"

TTransparentForm::TTransparentForm(QWidget* parent) : QWidget(parent) {
    if (parent == nullptr || !parent->isWindow()) {
        throw ENotifyError("Owner must be a TForm!");
    }
    form_ = parent;
    // A component, not a control: it never shows and never takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TTransparentForm::setAutoTransparent(bool on) {
    autoTransparent_ = on;
    if (on && !outlineMade_) {
        ApplyOutline();
    }
}

void TTransparentForm::setAlwaysOnTop(bool on) {
    alwaysOnTop_ = on;
    form_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TTransparentForm::ApplyOutline() {
    QRegion outline;
    for (const TTransImage* image : form_->findChildren<TTransImage*>(Qt::FindDirectChildrenOnly)) {
        outline += image->Outline().translated(image->pos());
    }
    // The frame would lie outside the outline anyway: without one the client area starts at
    // the window's outer corner and the skin appears exactly at the window's position.
    form_->setWindowFlag(Qt::FramelessWindowHint, true);
    form_->setFixedSize(form_->size());
    form_->setAttribute(Qt::WA_NoSystemBackground, true);
    if (ShapeClipsDrawing()) {
        // The X shape cuts both what shows and where the pointer counts, so the window can be
        // opaque (cheaper to fill and to show than one with an alpha channel), and Qt need not
        // know the outline: it would clip every repaint through the outline's rectangles again.
        form_->winId();
        form_->windowHandle()->setMask(outline);
    } else {
        // Where the window system ignores the shape for drawing (Wayland), a clear background
        // with nothing painted outside the outline shows the same silhouette.
        form_->setAttribute(Qt::WA_TranslucentBackground, true);
        form_->setMask(outline);
        // The native window exists from here on, hidden, already shaped.
        form_->winId();
    }
    outlineMade_ = true;
    WatchSurface();
}

bool TTransparentForm::ShapeClipsDrawing() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void TTransparentForm::WatchSurface() {
    form_->installEventFilter(this);
    for (QWidget* child : form_->findChildren<QWidget*>()) {
        if (child != this && !TakesOwnPresses(child)) {
            child->installEventFilter(this);
        }
    }
}

bool TTransparentForm::TakesOwnPresses(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != form_; w = w->parentWidget()) {
        if (w->property("OwnWindow").toBool()) {
            return true;
        }
    }
    return false;
}

bool TTransparentForm::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return (compositorMoving_ || releaseMissed_) && !sendingToWindow_ &&
               watched == form_->windowHandle() && OnWindowEvent(event);
    }
    if (delivering_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return OnPress(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        case QEvent::Enter:
            // Entering the window itself, from outside or by appearing under the pointer.
            if (watched == form_) {
                ReplayHeldMove();
                holdNextMove_ = true;
            }
            return false;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (moving_) {
                return OnMoveWhileMoving(mouse);
            }
            if (replaying_) {
                return false;
            }
            if (holdNextMove_ && mouse->buttons() == Qt::NoButton) {
                HoldMove(static_cast<QWidget*>(watched), mouse);
                return true;
            }
            // A late program gets the pointer's moves in one batch, ahead of the held move's
            // turn: the held one goes first, or it would land last and put the highlight and
            // dragging back where the pointer entered, turning the press after it into a move.
            ReplayHeldMove();
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (moving_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The move consumes its release: the press never becomes a click.
                moving_ = false;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool TTransparentForm::OnWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (compositorMoving_) {
                EndSystemMove();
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
            auto* motion = static_cast<QMouseEvent*>(event);
            if (compositorMoving_) {
                EndSystemMove();
            }
            if (!motion->buttons().testFlag(Qt::LeftButton)) {
                releaseMissed_ = false;  // the platform let go of the button itself
                return false;
            }
            SendAsHover(motion);
            return true;
        }
        case QEvent::Enter:
        case QEvent::Leave:
            if (compositorMoving_) {
                EndSystemMove();
            }
            return false;
        default:
            return false;
    }
}

void TTransparentForm::HoldMove(QWidget* target, const QMouseEvent* event) {
    holdNextMove_ = false;
    held_ = HeldMove{target, event->position(), event->globalPosition(), event->timestamp()};
    QMetaObject::invokeMethod(this, &TTransparentForm::ReplayHeldMove, Qt::QueuedConnection);
}

void TTransparentForm::ReplayHeldMove() {
    if (!held_) {
        return;
    }
    const HeldMove move = *held_;
    held_.reset();
    if (move.target == nullptr) {
        return;
    }
    QMouseEvent replay(QEvent::MouseMove, move.position, move.globalPosition, Qt::NoButton,
                       Qt::NoButton, QGuiApplication::keyboardModifiers());
    replay.setTimestamp(move.timestamp);
    replaying_ = true;
    QCoreApplication::sendEvent(move.target, &replay);
    replaying_ = false;
}

bool TTransparentForm::OnPress(QWidget* target, QMouseEvent* event) {
    if (held_) {
        if (held_->timestamp == event->timestamp() &&
            held_->globalPosition == event->globalPosition()) {
            // Not a motion: a press where the pointer already rested (the window appeared
            // under it) reaches us as a move to that spot and the press, both of one instant.
            // The pointer moved over nothing, so no label hears of it.
            held_.reset();
        } else {
            ReplayHeldMove();
        }
    }
    // Whatever became of the previous move's release, a new press starts afresh.
    moving_ = false;
    if (!dragable_ || event->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QWidget* hit = form_->childAt(form_->mapFromGlobal(global));
    if (hit != nullptr && TakesOwnPresses(hit)) {
        return false;
    }
    // The control under the pointer hears its button-down first, as with any press.
    delivering_ = true;
    QCoreApplication::sendEvent(target, event);
    delivering_ = false;
    // Handled here: the press must not travel on to the parents and start a second move.
    event->accept();

    moving_ = true;
    grabOffset_ = global - form_->pos();
    // The compositor can only be asked while the press is current, and then follows the pointer
    // from the press on; a press that never moves ends its move at once, the release consumed.
    mode_ = StartSystemMove() ? Mode::System : Mode::Manual;
    return true;
}

bool TTransparentForm::StartSystemMove() {
    // Where a window may place itself (X11, with or without a window manager) we follow the
    // pointer ourselves: exact, and immune to a quick click whose release reaches the window
    // manager before the request to move, which would leave the window hanging on the pointer.
    // Only where the compositor alone may move windows (Wayland) is it asked to: there a request
    // made after the button's release is refused.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return false;
    }
    QWindow* window = form_->windowHandle();
    if (window == nullptr || !window->startSystemMove()) {
        return false;
    }
    // What reaches the window next ends the move, whatever the compositor sends.
    window->installEventFilter(this);
    compositorMoving_ = true;
    return true;
}

bool TTransparentForm::OnMoveWhileMoving(QMouseEvent* event) {
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        moving_ = false;
        return false;
    }
    if (mode_ == Mode::Manual) {
        form_->move(event->globalPosition().toPoint() - grabOffset_);
    }
    // Nothing of the window hears the pointer while it moves.
    return true;
}

void TTransparentForm::EndSystemMove() {
    // The compositor has finished with the press (or never took it), and whatever it sent or
    // kept, Qt still holds the pointer for the widget pressed: every motion would go to it and
    // the next press would start from it. A release lets go of that grab; it is consumed like
    // any move's release, so the press does not become a click.
    compositorMoving_ = false;
    releaseMissed_ = true;
    if (!moving_) {
        return;
    }
    QWindow* window = form_->windowHandle();
    const QPointF local(grabOffset_);
    const QPointF global(form_->pos() + grabOffset_);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                        Qt::NoButton, QGuiApplication::keyboardModifiers());
    sendingToWindow_ = true;
    QCoreApplication::sendEvent(window, &release);
    sendingToWindow_ = false;
    moving_ = false;
}

void TTransparentForm::SendAsHover(const QMouseEvent* motion) {
    // The platform still counts the left button held that the compositor kept: the motion is
    // a hover, over whatever lies under the pointer.
    QMouseEvent hover(QEvent::MouseMove, motion->position(), motion->scenePosition(),
                      motion->globalPosition(), Qt::NoButton,
                      motion->buttons() & ~Qt::MouseButtons(Qt::LeftButton), motion->modifiers());
    hover.setTimestamp(motion->timestamp());
    sendingToWindow_ = true;
    QCoreApplication::sendEvent(form_->windowHandle(), &hover);
    sendingToWindow_ = false;
}
