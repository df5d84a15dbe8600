#pragma once

#include <memory>

#include "OwnWindowWriter.h"

class QWidget;

namespace hollow {

// What the windows ask of the window system they run on. One implementation per window system
// (X11Platform, WaylandPlatform); anywhere else (offscreen, a test) the answers are those of a
// window system that offers nothing beyond Qt's own.
class Platform {
  public:
    virtual ~Platform() = default;

    // The platform of the window system the application connected to, chosen at its first call
    // once the application object exists, and the same for the rest of the run.
    static Platform& Current();

    // Settings that must be in place before the first window exists.
    virtual void PrepareFirstWindow() {}

    // Whether a window's shape alone hides everything drawn outside it (then the window can stay
    // opaque and Qt need not clip its repaints to the outline).
    virtual bool ShapeClipsDrawing() const { return false; }

    // Whether only the compositor may move a window (it is asked to, while the press is current);
    // elsewhere a window follows the pointer by placing itself.
    virtual bool CompositorMovesWindows() const { return false; }

    // Gives `widget` a window of its own and a writer that puts pictures straight into it, past
    // Qt's backing store; null, and nothing changed, where the window system cannot take the
    // picture as it stands. The widget's top-level window must exist, and no sibling without a
    // window of its own may lie above the widget (it would be hidden under the widget's window).
    virtual std::unique_ptr<OwnWindowWriter> OwnWindowFor(QWidget& widget) const;

    // Whether framed windows must draw their frames themselves: no frame comes from the window
    // system, and none from Qt.
    virtual bool WindowsNeedOwnFrames() const { return false; }
};

}  // namespace hollow
