#include "HeardMeters.h"

#include <array>

#include "LevelMeter.h"
#include "OutputRate.h"

namespace hollow {
namespace {

constexpr int kLevelFrames = kOutputRate * 20 / 1000;

}  // namespace

std::uint32_t HeardLevel(const FrameRing& ring, std::int64_t heard) {
    std::array<float, kLevelFrames * 2> frames;
    if (!ring.Read(heard - kLevelFrames, kLevelFrames, frames.data())) {
        return 0;
    }
    return PeakLevelWord(frames.data(), kLevelFrames);
}

void HeardSpectrum(const FrameRing& ring, std::int64_t heard, const Spectrum256& spectrum,
                   float* bins) {
    constexpr int kFrames = Spectrum256::kSize;
    std::array<float, kFrames * 2> frames;
    std::array<float, kFrames> mono{};
    if (ring.Read(heard - kFrames, kFrames, frames.data())) {
        for (std::size_t i = 0; i < mono.size(); ++i) {
            mono[i] = 0.5f * (frames[2 * i] + frames[2 * i + 1]);
        }
    }
    spectrum.Magnitudes(mono.data(), bins);
}

}  // namespace hollow
