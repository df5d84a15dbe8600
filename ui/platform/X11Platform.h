#pragma once

#include "Platform.h"

namespace hollow {

// X11, with or without a window manager: the shape cuts drawing and input alike, a window may
// place itself, and a control's own X window takes PutImage requests on Qt's connection.
class X11Platform final : public Platform {
  public:
    bool ShapeClipsDrawing() const override { return true; }
    std::unique_ptr<OwnWindowWriter> OwnWindowFor(QWidget& widget) const override;
};

}  // namespace hollow
