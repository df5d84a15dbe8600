#include "WindowMove.h"

#include <QMouseEvent>
#include <QWidget>

bool WindowMove::Start(QPoint global) {
    grabOffset_ = global - window_.pos();
    moving_ = true;
    if (!Begin()) {
        moving_ = false;
    }
    return moving_;
}

bool WindowMove::OnMotion(const QMouseEvent& motion) {
    if (!moving_) {
        return false;
    }
    if (!motion.buttons().testFlag(Qt::LeftButton)) {
        moving_ = false;
        return false;
    }
    Follow(motion.globalPosition().toPoint());
    return true;
}

bool WindowMove::OnRelease(const QMouseEvent& release) {
    if (!moving_ || release.button() != Qt::LeftButton) {
        return false;
    }
    moving_ = false;
    return true;
}

void WindowMove::Follow(QPoint global) {
    window_.move(global - grabOffset_);
}
