#pragma once

#include <memory>

#include <QWidget>

#include "CompositorMove.h"
#include "HeldFirstMove.h"
#include "WindowMove.h"

// The window-shaping component of a skinned window. It has nothing to show; it sits in the
// window's layout after the visible controls so that, when AutoTransparent is switched on, the
// skin pictures are already in place, and cuts the window to the black part of their masks: no
// frame, nothing drawn and no pointer input outside the outline.
//
// While Dragable is on, a left press on the window's own surface is delivered as usual and then
// moves the whole window until the button is released (WindowMove); that release is consumed, so
// the press never becomes a click. Right presses and the second press of a double click move
// nothing. Controls marked with the dynamic property "TakesOwnPresses" take their own presses and
// never start a move. The window follows the pointer by itself wherever it may place itself
// (X11, with or without a window manager); where only the compositor may (Wayland), the
// compositor is asked to move it (CompositorMove).
class TTransparentForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Dragable READ dragable WRITE setDragable)
    Q_PROPERTY(bool AutoTransparent READ autoTransparent WRITE setAutoTransparent)
    Q_PROPERTY(bool AlwaysOnTop READ alwaysOnTop WRITE setAlwaysOnTop)

  public:
    // The owner must be the window itself; anything else fails with "Owner must be a TForm!".
    explicit TTransparentForm(QWidget* parent = nullptr);
    ~TTransparentForm() override;

    bool dragable() const { return dragable_; }
    void setDragable(bool on) { dragable_ = on; }
    bool autoTransparent() const { return autoTransparent_; }
    // Switching it on makes the outline, once.
    void setAutoTransparent(bool on);
    bool alwaysOnTop() const { return alwaysOnTop_; }
    void setAlwaysOnTop(bool on);

    // True from a moving press until its button is released.
    bool moving() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyOutline();
    void WatchSurface();
    bool OnPress(QWidget* target, QMouseEvent* event);
    bool TakesOwnPresses(const QWidget* widget) const;

    QWidget* form_ = nullptr;
    bool dragable_ = true;
    bool autoTransparent_ = false;
    bool alwaysOnTop_ = false;
    bool outlineMade_ = false;
    bool delivering_ = false;  // a press is being handed on before a move starts

    // The window following the pointer by itself; and, where only the compositor may place
    // windows, the compositor moving it (ours takes over if the compositor refuses a press).
    WindowMove ownMove_;
    std::unique_ptr<CompositorMove> compositorMove_;
    HeldFirstMove heldFirstMove_;
};
