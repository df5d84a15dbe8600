#pragma once

#include <QObject>

#include "WindowMove.h"

class QEvent;

// A move of a window that only the compositor may place (Wayland): the compositor is asked to
// move it while the press is current, and follows the pointer from the press on.
//
// Once the compositor has the press, what reaches the window afterwards differs from one
// compositor to the next: the release, a leave and an enter, or nothing at all (mutter, after a
// press that never moved). So the move ends with whatever comes next, and until the button is
// pressed again no motion counts as one made with the button held.
class CompositorMove final : public QObject, public WindowMove {
  public:
    explicit CompositorMove(QWidget& window) : WindowMove(window) {}

  protected:
    bool Begin() override;
    // The compositor places the window.
    void Follow(QPoint /*global*/) override {}
    // Watches the window's own events while the compositor has, or had, the press.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool OnWindowEvent(QEvent* event);
    void End();
    void SendAsHover(const QMouseEvent& motion);

    // From the press handed to the compositor until the next event of the pointer.
    bool compositorMoving_ = false;
    // The compositor kept the release: the platform still reports the left button held until
    // the next press or release.
    bool releaseMissed_ = false;
    // An event of ours on its way to the window, not one to judge.
    bool sendingToWindow_ = false;
};
