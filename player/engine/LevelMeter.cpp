#include "LevelMeter.h"

#include <algorithm>
#include <array>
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
    // Four frames at a time into separate maxima: one running maximum per side would make every
    // comparison wait for the one before. The maximum does not depend on the order, and a NaN
    // never replaces a maximum (std::max keeps its first argument), so the word is the same.
    constexpr int kLanes = 4;
    std::array<float, kLanes> left{};
    std::array<float, kLanes> right{};
    int i = 0;
    for (; i + kLanes <= frames; i += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const auto at = static_cast<std::size_t>(lane);
            left[at] = std::max(left[at], std::fabs(stereo[2 * (i + lane)]));
            right[at] = std::max(right[at], std::fabs(stereo[2 * (i + lane) + 1]));
        }
    }
    for (; i < frames; ++i) {
        left[0] = std::max(left[0], std::fabs(stereo[2 * i]));
        right[0] = std::max(right[0], std::fabs(stereo[2 * i + 1]));
    }
    const float peakLeft = std::max({left[0], left[1], left[2], left[3]});
    const float peakRight = std::max({right[0], right[1], right[2], right[3]});
    return Scale(peakLeft) | (Scale(peakRight) << 16);
}

}  // namespace hollow
