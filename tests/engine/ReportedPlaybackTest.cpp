#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "OutputRate.h"
#include "ReportedPlayback.h"

namespace hollow {
namespace {

constexpr std::int64_t kSecondUsec = 1'000'000;
constexpr std::int64_t kStartUsec = 1'700'000'000 * kSecondUsec;  // a wall-clock time

// The frame truly heard at `usec` by a stream that started playing at kStartUsec.
std::int64_t TrulyHeard(std::int64_t usec) {
    return (usec - kStartUsec) * kOutputRate / kSecondUsec;
}

// Reports every 0.5 s, each off by the next of `errors` (frames; a server that takes sound in
// blocks reports a little early or late), and what the estimate is worst off by once four are in,
// checked between reports as well.
std::int64_t WorstErrorAfterReports(std::initializer_list<std::int64_t> errors) {
    ReportedPlayback played(kOutputRate);
    std::int64_t worst = 0;
    std::int64_t at = kStartUsec + kSecondUsec;
    int reports = 0;
    for (const std::int64_t error : errors) {
        played.OnReport(at, TrulyHeard(at) + error);
        if (++reports >= 4) {
            for (const std::int64_t later :
                 {std::int64_t{0}, kSecondUsec / 4, kSecondUsec / 2 - 1}) {
                worst =
                    std::max(worst, std::abs(played.HeardAt(at + later) - TrulyHeard(at + later)));
            }
        }
        at += kSecondUsec / 2;
    }
    return worst;
}

TEST(ReportedPlayback, ReportsThatScatterAroundTheTruthAverageOut) {
    // A server that reports 256 frames early and late by turns: each report alone is 256 off.
    EXPECT_LE(WorstErrorAfterReports({256, -256, 256, -256, 256, -256, 256, -256}), 1);
    // Scattered unevenly (300 off at worst): the last four average to 63 off at worst.
    EXPECT_LE(WorstErrorAfterReports({300, -100, 200, -300, 100, 250, -250, 0}), 64);
    // Exact reports give the exact frame, also between reports as playback moves on.
    EXPECT_LE(WorstErrorAfterReports({0, 0, 0, 0, 0, 0}), 1);
}

TEST(ReportedPlayback, AReportThatDoesNotFitStartsAfresh) {
    ReportedPlayback played(kOutputRate);
    EXPECT_FALSE(played.Known());
    std::int64_t at = kStartUsec;
    for (int i = 0; i < 4; ++i, at += kSecondUsec / 2) {
        played.OnReport(at, TrulyHeard(at));
    }
    // Sound went missing for 100 ms (the stream ran dry): the heard frame is now 4410 behind.
    const std::int64_t behind = kOutputRate / 10;
    played.OnReport(at, TrulyHeard(at) - behind);
    EXPECT_EQ(played.HeardAt(at + kSecondUsec / 4), TrulyHeard(at + kSecondUsec / 4) - behind);
    // One small enough to be a block's jitter is averaged in instead.
    at += kSecondUsec / 2;
    played.OnReport(at, TrulyHeard(at) - behind + 800);
    EXPECT_EQ(played.HeardAt(at), TrulyHeard(at) - behind + 400);
    // After a reset (the stream restarted) the next report stands alone.
    played.Reset();
    EXPECT_FALSE(played.Known());
    played.OnReport(at, 12345);
    EXPECT_EQ(played.HeardAt(at + kSecondUsec), 12345 + kOutputRate);
}

}  // namespace
}  // namespace hollow
