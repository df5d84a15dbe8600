#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "EarlySoundStart.h"
#include "OpenMptEngine.h"
#include "PlayerController.h"
#include "RecordingPlayerSink.h"
#include "RecordingSoundLibrary.h"
#include "TestSongs.h"

namespace hollow {
namespace {

using Calls = std::vector<std::string>;

struct NoTimes : SongTimes {
    std::int64_t MusicDurationMicroseconds(MusicHandle) override { return kUnknown; }
    std::int64_t MusicHeardMicroseconds(MusicHandle) override { return 0; }
};

// What the library sees when the player starts on an early start and plays its first song.
struct StartCase {
    const char* name;
    bool opens;
    const char* ahead;  // the song the program asked to load ahead, or none
    Calls calls;
};

TEST(EarlySoundStart, ThePlayersCallsFindTheOutputOpenAndSongOneLoaded) {
    const StartCase cases[] = {
        {"song one ahead",
         true,
         "orv-1.xm",
         {"Init -1 44100 16 0", "Start", "MusicLoad 0 orv-1.xm 0 0 1", "MusicFree 0",
          "MusicGetLength 1 0", "MusicPlay 1"}},
        {"another song ahead, given up",
         true,
         "orv-5.xm",
         {"Init -1 44100 16 0", "Start", "MusicLoad 0 orv-5.xm 0 0 1", "MusicFree 0", "MusicFree 1",
          "MusicLoad 0 orv-1.xm 0 0 1", "MusicGetLength 2 0", "MusicPlay 2"}},
        {"nothing ahead",
         true,
         nullptr,
         {"Init -1 44100 16 0", "Start", "MusicFree 0", "MusicLoad 0 orv-1.xm 0 0 1",
          "MusicGetLength 1 0", "MusicPlay 1"}},
        // A refused output loads nothing and the player halts as it always did.
        {"output refused", false, "orv-1.xm", {"Init -1 44100 16 0", "Free"}},
    };
    for (const StartCase& one : cases) {
        SCOPED_TRACE(one.name);
        testing::RecordingSoundLibrary library;
        library.initSucceeds = one.opens;
        NoTimes times;
        EarlySoundStart early(library, times);
        if (one.ahead != nullptr) {
            early.LoadAhead(one.ahead);
        }
        testing::RecordingPlayerSink sink;
        PlayerController controller(early, sink);
        if (controller.FormCreate(0)) {
            controller.Advance();
            EXPECT_NE(library.playing.count(controller.CurrentMusic()), 0u);
        } else {
            EXPECT_FALSE(one.opens);
            EXPECT_EQ(early.LastError(), library.LastError());
            controller.FormDestroy();
        }
        EXPECT_EQ(library.calls, one.calls);
    }
}

// A second start of the program ends before it knows its first song: no file of the album is
// opened.
TEST(EarlySoundStart, EndingBeforeASongIsAskedForLoadsNothing) {
    testing::RecordingSoundLibrary library;
    NoTimes times;
    { EarlySoundStart early(library, times); }
    EXPECT_EQ(library.calls, (Calls{"Init -1 44100 16 0", "Start"}));
}

// The player's create hook opens and starts the output while the first song may still be
// loading: neither call waits for that load, only the first tick's calls do.
TEST(EarlySoundStart, TheCreateHookDoesNotWaitForTheSongLoadingAhead) {
    struct SlowLoad : testing::RecordingSoundLibrary {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                              std::uint32_t length, std::uint32_t flags) override {
            released.wait();
            return RecordingSoundLibrary::MusicLoad(fromMemory, file, offset, length, flags);
        }
    } library;
    NoTimes times;
    EarlySoundStart early(library, times);
    early.LoadAhead("orv-1.xm");
    testing::RecordingPlayerSink sink;
    PlayerController controller(early, sink);
    std::future<bool> created =
        std::async(std::launch::async, [&] { return controller.FormCreate(0); });
    const bool createdWhileLoading =
        created.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    library.release.set_value();
    ASSERT_TRUE(createdWhileLoading) << "the create hook waited for the song loading ahead";
    EXPECT_TRUE(created.get());
    controller.Advance();
    EXPECT_EQ(library.calls, (Calls{"Init -1 44100 16 0", "Start", "MusicLoad 0 orv-1.xm 0 0 1",
                                    "MusicFree 0", "MusicGetLength 1 0", "MusicPlay 1"}));
}

// On the real engine: the first song handed over is the one that plays.
TEST(EarlySoundStart, SongOneLoadedAheadPlaysOnTheRealEngine) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string folder = testing::MakeScratchFolder();
    {
        const testing::TestSongs songs(folder);
        std::filesystem::copy_file(songs.counting, folder + "/" + FindTrack(1)->fileName);
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    OpenMptEngine engine;
    {
        EarlySoundStart early(engine, engine);
        early.LoadAhead(FindTrack(1)->fileName);
        testing::RecordingPlayerSink sink;
        PlayerController controller(early, sink);
        ASSERT_TRUE(controller.FormCreate(0)) << early.LastError();
        controller.Advance();
        EXPECT_NE(controller.CurrentMusic(), 0u);
        EXPECT_NE(early.ChannelIsActive(controller.CurrentMusic()), 0u);
        EXPECT_EQ(early.MusicGetLength(controller.CurrentMusic(), 0), 4u);
        EXPECT_GT(early.MusicDurationMicroseconds(controller.CurrentMusic()), 0);
        controller.FormDestroy();
    }
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace hollow
