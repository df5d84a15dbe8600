#include <gtest/gtest.h>

#include "AudioOutput.h"
#include "SdlDriverLatency.h"

namespace hollow {
namespace {

TEST(SdlDriverLatency, LatencyDependsOnHowTheDriverBuffers) {
    EXPECT_EQ(EstimatedLatencyFrames("dummy", 1024), 0);
    EXPECT_EQ(EstimatedLatencyFrames("pulseaudio", 1024), 768);
    EXPECT_EQ(EstimatedLatencyFrames("pipewire", 1024), 682);
    EXPECT_EQ(EstimatedLatencyFrames("alsa", 1024), 1024);
    EXPECT_EQ(EstimatedLatencyFrames(nullptr, 512), 512);
}

TEST(SdlDriverLatency, QueueIsDeepWhereTheDriverTakesIt) {
    for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
        EXPECT_EQ(SdlPeriodFrames(driver), 4096) << driver;
    }
    for (const char* driver : {"jack", "dummy"}) {
        EXPECT_EQ(SdlPeriodFrames(driver), AudioOutput::kPeriodFrames) << driver;
    }
}

}  // namespace
}  // namespace hollow
