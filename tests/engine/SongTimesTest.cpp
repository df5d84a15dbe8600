// A module's length and heard time, as desktop media controls read them from the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "TestSongs.h"

namespace hollow {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so that setting the system's time during the test cannot upset the
// bounds.
std::int64_t MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// The driver variable is set before Init, so that it is in place when SDL picks its output. One
// song is then followed from loading through its end and a replay to its release.
TEST(SongTimes, LengthIsTheRenderedSongAndHeardTimeFollowsTheSpeakersUpToIt) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string folder = testing::MakeScratchFolder();
    const testing::TestSongs songs(folder);
    OpenMptEngine engine;
    ASSERT_NE(engine.Init(-1, kOutputRate, 16, 0), 0u) << engine.LastError();

    // Neither handle has been given out yet: the length is then reported as unknown, but the heard
    // time as plain 0.
    for (const MusicHandle unknown : {0u, 99u}) {
        EXPECT_EQ(engine.MusicDurationMicroseconds(unknown), SongTimes::kUnknown);
        EXPECT_EQ(engine.MusicHeardMicroseconds(unknown), 0);
    }

    const MusicHandle music = engine.MusicLoad(false, songs.counting.c_str(), 0, 0, 1);
    ASSERT_NE(music, 0u);
    // Two samples make a frame, and multiplying before dividing keeps the part below a second: at
    // 44,100 Hz, 88,200 samples give 1,000,000 microseconds.
    const auto rendered = static_cast<std::int64_t>(testing::RenderOffline(songs.counting).size() /
                                                    2 * 1'000'000 / kOutputRate);
    EXPECT_NEAR(static_cast<double>(engine.MusicDurationMicroseconds(music)),
                static_cast<double>(rendered), 1000.0);
    EXPECT_EQ(engine.MusicHeardMicroseconds(music), 0) << "loaded is not heard";

    // Taken before playback starts, so the elapsed time is never shorter than the time played.
    const auto started = Clock::now();
    engine.MusicPlay(music);
    std::int64_t last = 0;
    // The five seconds keep a song that never ends from hanging the test; the song must be shorter
    // than that for the full-length check below to hold.
    while (engine.ChannelIsActive(music) != 0 && MicrosecondsSince(started) < 5'000'000) {
        // Read ahead of the clock, so a pause between the two only loosens the upper bound.
        const std::int64_t heard = engine.MusicHeardMicroseconds(music);
        EXPECT_GE(heard, last) << "heard time went back";
        // At most one output period early: the dummy driver takes its first buffer at once.
        EXPECT_LE(heard, MicrosecondsSince(started) + 50'000) << "heard before it was played";
        last = heard;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(last, rendered / 2) << "heard time did not move while the song played";
    // Heard to its end, the song stays at its full length.
    EXPECT_NEAR(static_cast<double>(engine.MusicHeardMicroseconds(music)),
                static_cast<double>(rendered), 1000.0);

    // The same handle is played again, and its heard time must drop back from the full length.
    engine.MusicPlay(music);
    EXPECT_LT(engine.MusicHeardMicroseconds(music), 100'000) << "played again from the start";
    engine.MusicFree(music);
    // Once freed, the handle answers as an unknown one does.
    EXPECT_EQ(engine.MusicHeardMicroseconds(music), 0);
    engine.Free();
}

}  // namespace
}  // namespace hollow
