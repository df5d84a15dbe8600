#pragma once

#include "Platform.h"

namespace hollow {

// Wayland: the shape only limits where the pointer counts, only the compositor moves windows,
// and a control's own surface is a subsurface fed from shared memory on Qt's connection.
class WaylandPlatform final : public Platform {
  public:
    void PrepareFirstWindow() override;
    bool CompositorMovesWindows() const override { return true; }
    std::unique_ptr<OwnWindowWriter> OwnWindowFor(QWidget& widget) const override;
    bool WindowsNeedOwnFrames() const override;
};

}  // namespace hollow
