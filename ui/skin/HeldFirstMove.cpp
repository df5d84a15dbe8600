#include "HeldFirstMove.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

void HeldFirstMove::OnEnter() {
    Replay();
    holdNext_ = true;
}

bool HeldFirstMove::OnMotion(QWidget* target, const QMouseEvent& motion) {
    if (replaying_) {
        return false;
    }
    if (holdNext_ && motion.buttons() == Qt::NoButton) {
        Hold(target, motion);
        return true;
    }
    // A late program gets the pointer's moves in one batch, ahead of the held move's turn: the
    // held one goes first, or it would land last and put the highlight and dragging back where
    // the pointer entered, turning the press after it into a move.
    Replay();
    return false;
}

void HeldFirstMove::OnPress(const QMouseEvent& press) {
    if (!held_) {
        return;
    }
    if (held_->timestamp == press.timestamp() && held_->globalPosition == press.globalPosition()) {
        // Not a motion: a press where the pointer already rested (the window appeared under
        // it) reaches us as a move to that spot and the press, both of one instant. The pointer
        // moved over nothing, so no label hears of it.
        held_.reset();
    } else {
        Replay();
    }
}

void HeldFirstMove::Hold(QWidget* target, const QMouseEvent& motion) {
    holdNext_ = false;
    held_ = Move{target, motion.position(), motion.globalPosition(), motion.timestamp()};
    QMetaObject::invokeMethod(this, &HeldFirstMove::Replay, Qt::QueuedConnection);
}

void HeldFirstMove::Replay() {
    if (!held_) {
        return;
    }
    const Move move = *held_;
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
