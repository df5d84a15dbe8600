#pragma once

#include <cstdint>

#include "FrameRing.h"
#include "Spectrum256.h"

namespace hollow {

// The meters' readings of the frames just before `heard`, the frame coming out of the speakers.

// Level word (see PeakLevelWord) of the last 20 ms heard; 0 when those frames are gone.
std::uint32_t HeardLevel(const FrameRing& ring, std::int64_t heard);

// Spectrum of the mono mix of the last 256 frames heard into bins[0..127]; zeros when gone.
void HeardSpectrum(const FrameRing& ring, std::int64_t heard, const Spectrum256& spectrum,
                   float* bins);

}  // namespace hollow
