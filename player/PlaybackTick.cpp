#include "PlaybackTick.h"

#include <array>
#include <cmath>

namespace hollow {

std::int32_t SpectrumColumnValue(float magnitude) {
    // A float times 100 is exact in double, so the only rounding is the one to an integer.
    const double product = static_cast<double>(magnitude) * 100.0;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    std::int32_t v = 0;
    if (!std::isnan(product) && std::fabs(product) < kTwoTo63) {
        const auto wide = static_cast<std::int64_t>(std::nearbyint(product));
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xFFFFFFFF));
    }
    if (v < 0) {
        v = 0;
    }
    if (v > 100) {
        v = 99;
    }
    return v;
}

void RunPlaybackTick(PlayerController& controller, SoundLibrary& sound, PlayerSink& sink) {
    const MusicHandle music = controller.CurrentMusic();
    if (sound.ChannelIsActive(music) == 0) {
        controller.Advance();
        return;
    }
    sink.SetLeftLevel(static_cast<std::int32_t>(sound.ChannelGetLevel(music) & 0xFFFF));
    sink.SetRightLevel(static_cast<std::int32_t>(sound.ChannelGetLevel(music) >> 16));
    sink.SetSliderPosition(static_cast<std::int32_t>(sound.ChannelGetPosition(music) & 0xFFFF));

    std::array<float, kFftBufferLength> fft{};
    sound.ChannelGetData(music, fft.data(), SoundLibrary::kDataFft256);
    for (int i = 0; i < kSpectrumColumns; ++i) {
        sink.SetSpectrumColumn(i, SpectrumColumnValue(fft[static_cast<std::size_t>(i)]));
    }
}

}  // namespace hollow
