#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FloatingPoint.h"
#include "PlaybackTick.h"
#include "RecordingPlayerSink.h"
#include "RecordingSoundLibrary.h"

namespace {

using hollow::SpectrumColumnValue;

TEST(SpectrumColumnValue, RoundsTiesToEvenAndClampsAsTheMetersExpect) {
    struct Case {
        float magnitude;
        std::int32_t value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.004f, 100},
        {1.006f, 99},
        {-0.2f, 0},
        {0.125f, 12},
        {0.375f, 38},
        {0.0f, 0},
        {0.005f, 0},
        {0.625f, 62},
        {0.5f, 50},
        {1.0f, 100},
        {1.01f, 99},
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        {-0.004f, 0},
        // Only the low 32 bits of the product count: 2^32 + 304 is above 100, 2^32 - 96 is
        // negative. Products of 2^63 and beyond round to the indefinite integer.
        {42949676.0f, 99},
        {42949672.0f, 0},
        {9.3e16f, 0},
        {1.0e30f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpectrumColumnValue(c.magnitude), c.value) << c.magnitude;
    }
}

TEST(FloatingPointState, RoundsToNearestWithExceptionsMasked) {
    std::fesetround(FE_UPWARD);
    hollow::UseDefaultFloatingPointState();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__GLIBC__)
    EXPECT_EQ(fegetexcept(), 0);
#endif
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));  // masked: no trap
}

TEST(PlaybackTick, ActiveTickReadsInOrderAndFeedsEveryMeter) {
    hollow::testing::RecordingSoundLibrary sound;
    hollow::testing::RecordingPlayerSink sink;
    hollow::PlayerController controller(sound, sink);
    controller.SelectTrack(1);
    sound.calls.clear();

    sound.level = (70u << 16) | 1234u;
    sound.position = 0xABCD0007u;  // high half is not a position
    for (int i = 0; i < 256; ++i) {
        sound.fft[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i);
    }
    hollow::RunPlaybackTick(controller, sound, sink);

    EXPECT_EQ(sound.calls, (std::vector<std::string>{"ChannelIsActive 1", "ChannelGetLevel 1",
                                                     "ChannelGetLevel 1", "ChannelGetPosition 1",
                                                     "ChannelGetData 1 2147483648"}));
    EXPECT_EQ(sink.leftLevel, 1234);
    EXPECT_EQ(sink.rightLevel, 70);
    EXPECT_EQ(sink.sliderPosition, 7);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sink.spectrum[static_cast<std::size_t>(i)], i) << i;
    }
}

// The left bar takes the first level read, the right bar the second.
class TwoLevelLibrary : public hollow::testing::RecordingSoundLibrary {
  public:
    std::uint32_t ChannelGetLevel(hollow::MusicHandle h) override {
        RecordingSoundLibrary::ChannelGetLevel(h);
        return reads++ == 0 ? 0x00110022u : 0x00330044u;
    }
    int reads = 0;
};

TEST(PlaybackTick, LeftTakesLowHalfOfFirstReadRightTakesHighHalfOfSecond) {
    TwoLevelLibrary sound;
    hollow::testing::RecordingPlayerSink sink;
    hollow::PlayerController controller(sound, sink);
    controller.SelectTrack(5);
    hollow::RunPlaybackTick(controller, sound, sink);
    EXPECT_EQ(sink.leftLevel, 0x22);
    EXPECT_EQ(sink.rightLevel, 0x33);
}

TEST(PlaybackTick, InactiveTickAdvancesAndLeavesTheMetersAlone) {
    hollow::testing::RecordingSoundLibrary sound;
    hollow::testing::RecordingPlayerSink sink;
    hollow::PlayerController controller(sound, sink);
    sink.leftLevel = 55;
    sink.spectrum[3] = 20;
    hollow::RunPlaybackTick(controller, sound, sink);
    EXPECT_EQ(sound.calls.front(), "ChannelIsActive 0");
    EXPECT_EQ(controller.CurrentTrack(), 1);
    EXPECT_EQ(sink.leftLevel, 55);
    EXPECT_EQ(sink.spectrum[3], 20);
    for (const auto& w : sink.writes) {
        EXPECT_TRUE(w.rfind("info", 0) == 0 || w.rfind("sliderMax", 0) == 0) << w;
    }
}

}  // namespace
