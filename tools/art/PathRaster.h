#pragma once

// Turns vector outlines (QPainterPath, e.g. text) into coverage with our own scanline code, so the
// result does not depend on which SIMD blending routines Qt picks on the running CPU.

#include <QPainterPath>

#include "Plane.h"

namespace hollow::art {

// Coverage 0..1 per pixel, non-zero winding, 16 sub-scanlines per row and exact coverage across.
Plane RasterizePath(const QPainterPath& path, int width, int height);

}  // namespace hollow::art
