#pragma once

#include <optional>

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// The window-shaping component of a skinned window. It has nothing to show; it sits in the
// window's layout after the visible controls so that, when AutoTransparent is switched on, the
// skin pictures are already in place, and cuts the window to the black part of their masks: no
// frame, nothing drawn and no pointer input outside the outline.
//
// While Dragable is on, a left press on the window's own surface is delivered as usual and then
// moves the whole window until the button is released; that release is consumed, so the press
// never becomes a click. Right presses and the second press of a double click move nothing.
// Controls marked with the dynamic property "OwnWindow" take their own presses and never start
// a move. The window follows the pointer by itself wherever it may place itself (X11, with or
// without a window manager); on Wayland the compositor is asked to move it.
//
// Once the compositor has the press, what reaches the window afterwards differs from one
// compositor to the next: the release, a leave and an enter, or nothing at all (mutter, after a
// press that never moved). So the move ends with whatever comes next, and until the button is
// pressed again no motion counts as one made with the button held.
class TTransparentForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Dragable READ dragable WRITE setDragable)
    Q_PROPERTY(bool AutoTransparent READ autoTransparent WRITE setAutoTransparent)
    Q_PROPERTY(bool AlwaysOnTop READ alwaysOnTop WRITE setAlwaysOnTop)

  public:
    // The owner must be the window itself; anything else fails with "Owner must be a TForm!".
    explicit TTransparentForm(QWidget* parent = nullptr);

    bool dragable() const { return dragable_; }
    void setDragable(bool on) { dragable_ = on; }
    bool autoTransparent() const { return autoTransparent_; }
    // Switching it on makes the outline, once.
    void setAutoTransparent(bool on);
    bool alwaysOnTop() const { return alwaysOnTop_; }
    void setAlwaysOnTop(bool on);

    // True from a moving press until its button is released.
    bool moving() const { return moving_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether the window system's shape alone hides everything drawn outside the outline (X11).
    static bool ShapeClipsDrawing();
    void ApplyOutline();
    void WatchSurface();
    bool OnPress(QWidget* target, QMouseEvent* event);
    bool OnMoveWhileMoving(QMouseEvent* event);
    bool StartSystemMove();
    bool OnWindowEvent(QEvent* event);
    void EndSystemMove();
    void SendAsHover(const QMouseEvent* motion);
    void HoldMove(QWidget* target, const QMouseEvent* event);
    void ReplayHeldMove();
    bool TakesOwnPresses(const QWidget* widget) const;

    QWidget* form_ = nullptr;
    bool dragable_ = true;
    bool autoTransparent_ = false;
    bool alwaysOnTop_ = false;
    bool outlineMade_ = false;

    // How the window follows the pointer: by the compositor, or by ourselves.
    enum class Mode { System, Manual };

    bool delivering_ = false;  // a press is being handed on before a move starts
    bool moving_ = false;      // between a move's press and its release
    Mode mode_ = Mode::Manual;
    QPoint grabOffset_;  // pointer position less window position at the press
    // From a press handed to the compositor until the next event of the pointer.
    bool compositorMoving_ = false;
    // The compositor kept the release: the platform still reports the left button held until
    // the next press or release.
    bool releaseMissed_ = false;
    bool sendingToWindow_ = false;

    // The first pointer move after the pointer entered the window waits for one turn of the
    // event loop, or for the next pointer event if that comes first: when the window appeared
    // under a resting pointer, a press there arrives as a move to that spot plus the press, and
    // such a move must not count as a move over a label.
    struct HeldMove {
        QPointer<QWidget> target;
        QPointF position;
        QPointF globalPosition;
        quint64 timestamp = 0;
    };
    bool holdNextMove_ = false;
    bool replaying_ = false;
    std::optional<HeldMove> held_;
};
