/*
 * Pins the delay assumed for an SDL driver name and period, and the period asked of that driver; a
 * null name counts the whole period as latency yet gets the ordinary period length.
 */
#include <gtest/gtest.h>

#include "AudioOutput.h"
#include "SdlDriverLatency.h"

namespace hollow {
namespace {

TEST(SdlDriverLatency, LatencyDependsOnHowTheDriverBuffers) {
    EXPECT_EQ(EstimatedLatencyFrames("dummy", 1024), 0);
    EXPECT_EQ(EstimatedLatencyFrames("pulseaudio", 1024), 768);
    // Two thirds of 1024 is 682.67; the fraction is dropped, not rounded.
    EXPECT_EQ(EstimatedLatencyFrames("pipewire", 1024), 682);
    EXPECT_EQ(EstimatedLatencyFrames("alsa", 1024), 1024);
    EXPECT_EQ(EstimatedLatencyFrames(nullptr, 512), 512);
}

TEST(SdlDriverLatency, OnlyAlsaTakesADeeperPeriod) {
    EXPECT_EQ(SdlPeriodFrames("alsa"), 4 * AudioOutput::kPeriodFrames);
    for (const char* driver : {"pipewire", "jack", "pulseaudio", "dummy"}) {
        EXPECT_EQ(SdlPeriodFrames(driver), AudioOutput::kPeriodFrames) << driver;
    }
    EXPECT_EQ(SdlPeriodFrames(nullptr), AudioOutput::kPeriodFrames);
}

}  // namespace
}  // namespace hollow
