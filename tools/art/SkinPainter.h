#pragma once

#include "RgbImage.h"
#include "SkinGeometry.h"

namespace hollow::art {

// Lime outside the plate, shaded stone and metal inside it.
inline constexpr Rgb kSkinOutside{0, 255, 0};

RgbImage PaintSkin(const SkinGeometry& geometry);

}  // namespace hollow::art
