#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// A move of a window by a left press on it, from the press until its button is released: the
// window follows the pointer by placing itself. Nothing of the window hears the pointer while
// it moves, and the move consumes its release, so the press never becomes a click.
class WindowMove {
  public:
    explicit WindowMove(QWidget& window) : window_(window) {}
    virtual ~WindowMove() = default;
    WindowMove(const WindowMove&) = delete;
    WindowMove& operator=(const WindowMove&) = delete;

    // Starts with a left press at `global` (screen coordinates), while the press is current.
    // False if this way of moving cannot take the window now.
    bool Start(QPoint global);
    // True from the press until its button is released.
    bool moving() const { return moving_; }
    // A motion of the pointer over the window; true if the move takes it.
    bool OnMotion(const QMouseEvent& motion);
    // A release over the window; true if it ends the move (it is then consumed).
    bool OnRelease(const QMouseEvent& release);
    // Whatever became of the release of the last move: a new press starts afresh.
    void Forget() { moving_ = false; }

  protected:
    // Hands the move to whoever places the window; false if it cannot be.
    virtual bool Begin() { return true; }
    // The pointer, with the button held, is at `global`.
    virtual void Follow(QPoint global);
    // The move ended without a release the window saw.
    void Ended() { moving_ = false; }

    QWidget& window() const { return window_; }
    // Pointer position less window position at the press.
    QPoint grabOffset() const { return grabOffset_; }

  private:
    QWidget& window_;
    QPoint grabOffset_;
    bool moving_ = false;
};
