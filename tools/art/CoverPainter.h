#pragma once

#include "RgbImage.h"

namespace hollow::art {

inline constexpr int kCoverWidth = 409;
inline constexpr int kCoverHeight = 529;

// The sleeve: a moon over a misty hollow between ridges, a standing stone carrying the group's
// mark, the group's name above and the album's title below.
RgbImage PaintCover();

}  // namespace hollow::art
