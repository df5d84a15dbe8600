#include "LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace hollow {
namespace {

std::uint32_t Scale(float peak) {
    const double scaled = std::nearbyint(static_cast<double>(peak) * 100.0);
    if (!(scaled > 0.0)) {
        return 0;  // also NaN
    }
    return static_cast<std::uint32_t>(std::min(scaled, 65535.0));
}

}  // namespace

std::uint32_t PeakLevelWord(const float* stereo, int frames) {
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < frames; ++i) {
        left = std::max(left, std::fabs(stereo[2 * i]));
        right = std::max(right, std::fabs(stereo[2 * i + 1]));
    }
    return Scale(left) | (Scale(right) << 16);
}

}  // namespace hollow
