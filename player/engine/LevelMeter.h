#pragma once

#include <cstdint>

namespace hollow {

// The level word of one stretch of stereo frames: round(100 * peak) per side, 100 being full
// scale, capped at 65535; left in the low 16 bits, right in the high 16 bits.
std::uint32_t PeakLevelWord(const float* stereo, int frames);

}  // namespace hollow
