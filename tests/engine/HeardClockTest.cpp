#include <gtest/gtest.h>

#include <cstdint>

#include "HeardClock.h"
#include "OutputRate.h"

namespace hollow {
namespace {

constexpr int kPeriod = 1024;
constexpr std::int64_t kLatency = 1536;
constexpr std::int64_t kMs = 1'000'000;
// One period in nanoseconds.
constexpr std::int64_t kPeriodNs = std::int64_t{kPeriod} * 1'000'000'000 / kOutputRate;
// What the meters may be off by, as frames.
constexpr std::int64_t kToleranceFrames = kOutputRate * 15 / 1000;

std::int64_t FramesIn(std::int64_t ns) {
    return ns * kOutputRate / 1'000'000'000;
}

// A device that calls back like clockwork: period k at k * period, handing frames k * 1024...
void RunPeriods(HeardClock& clock, int from, int to, std::int64_t lateNs = 0) {
    for (int k = from; k < to; ++k) {
        clock.OnPeriod(k * kPeriodNs + lateNs, std::int64_t{k} * kPeriod, kPeriod, kLatency);
    }
}

TEST(HeardClock, NothingIsHeardBeforeTheFirstCallback) {
    HeardClock clock(kOutputRate);
    EXPECT_EQ(clock.HeardFrame(0), 0);
    EXPECT_EQ(clock.HeardFrame(5'000 * kMs), 0);
}

TEST(HeardClock, SteadyCallbacksGiveTheFrameHandedOverOneLatencyAgo) {
    HeardClock clock(kOutputRate);
    RunPeriods(clock, 0, 50);
    const std::int64_t lastCallback = 49 * kPeriodNs;
    // Between two callbacks the heard frame moves on with the wall clock.
    for (const std::int64_t after : {0 * kMs, 5 * kMs, 12 * kMs, 20 * kMs}) {
        const std::int64_t truth = 49 * kPeriod + FramesIn(after) - kLatency;
        const std::int64_t heard = clock.HeardFrame(lastCallback + after);
        EXPECT_NEAR(heard, truth, 1) << "at +" << after / kMs << " ms";
        EXPECT_LE(std::abs(heard - truth), kToleranceFrames);
    }
}

TEST(HeardClock, ALateCallbackDoesNotPullTheEstimateBack) {
    HeardClock clock(kOutputRate);
    RunPeriods(clock, 0, 20);
    // Period 20 is scheduled 8 ms late; the device played on regardless.
    clock.OnPeriod(20 * kPeriodNs + 8 * kMs, 20 * kPeriod, kPeriod, kLatency);
    const std::int64_t now = 20 * kPeriodNs + 10 * kMs;
    const std::int64_t truth = 20 * kPeriod + FramesIn(10 * kMs) - kLatency;
    EXPECT_NEAR(clock.HeardFrame(now), truth, 1);
}

TEST(HeardClock, NeverGoesBackNorPastWhatWasHandedOver) {
    HeardClock clock(kOutputRate);
    RunPeriods(clock, 0, 10);
    const std::int64_t later = clock.HeardFrame(9 * kPeriodNs + 20 * kMs);
    EXPECT_EQ(clock.HeardFrame(9 * kPeriodNs), later);  // an earlier time answers no less
    // The device is gone: no callbacks. What it held plays out, then the clock stands still.
    const std::int64_t handedOver = 10 * kPeriod;
    EXPECT_EQ(clock.HeardFrame(9 * kPeriodNs + 500 * kMs), handedOver);
    EXPECT_EQ(clock.HeardFrame(9 * kPeriodNs + 5'000 * kMs), handedOver);
}

TEST(HeardClock, AReopenedDeviceIsFollowedFromItsOwnCallbacks) {
    HeardClock clock(kOutputRate);
    RunPeriods(clock, 0, 10);
    // Three seconds later a new device starts taking frames where the old one stopped.
    const std::int64_t reopenedNs = 3'000 * kMs;
    for (int k = 0; k < 3; ++k) {
        clock.OnPeriod(reopenedNs + k * kPeriodNs, (10 + k) * kPeriod, kPeriod, kLatency);
    }
    const std::int64_t now = reopenedNs + 2 * kPeriodNs + 5 * kMs;
    const std::int64_t truth = 12 * kPeriod + FramesIn(5 * kMs) - kLatency;
    EXPECT_NEAR(clock.HeardFrame(now), truth, 1);
}

TEST(HeardClock, AMeasuredLatencyPlacesEachPeriodExactly) {
    HeardClock clock(kOutputRate);
    // A stream holding two periods, its queue measured at each hand-over: a late hand-over finds
    // less queued, an early one more. Each anchor is then exact on its own, where a fixed latency
    // would have the late ones lag (and the early ones run ahead) by their lateness.
    const std::int64_t lateNs[] = {0, 3 * kMs, 0, 9 * kMs, -4 * kMs, 0, 6 * kMs, 0};
    for (int k = 0; k < 8; ++k) {
        const std::int64_t now = k * kPeriodNs + lateNs[k];
        const std::int64_t latency = 2 * kPeriod - FramesIn(lateNs[k]);
        clock.OnPeriod(now, (k + 2) * kPeriod, kPeriod, latency);
        const std::int64_t truth = k * kPeriod + FramesIn(lateNs[k] + 2 * kMs);
        EXPECT_NEAR(clock.HeardFrame(now + 2 * kMs), truth, 2) << "period " << k;
        EXPECT_EQ(clock.LatencyFrames(), latency);
    }
}

}  // namespace
}  // namespace hollow
