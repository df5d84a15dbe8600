#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "OpenMptEngine.h"
#include "PlayerController.h"
#include "RecordingPlayerSink.h"
#include "TestSongs.h"

namespace hollow {
namespace {

// SDL_AUDIODRIVER for one test; what was set before comes back after it.
class AudioDriver {
  public:
    explicit AudioDriver(const char* driver) {
        if (const char* before = std::getenv("SDL_AUDIODRIVER")) {
            before_ = before;
        }
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (before_.empty()) {
            ::unsetenv("SDL_AUDIODRIVER");
        } else {
            ::setenv("SDL_AUDIODRIVER", before_.c_str(), 1);
        }
    }
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

  private:
    std::string before_;
};

// Song one of the album, in a scratch folder that is the working directory while it lives.
class SongOneHere {
  public:
    SongOneHere() : previous_(std::filesystem::current_path()) {
        const std::string folder = testing::MakeScratchFolder();
        const testing::TestSongs songs(folder);
        std::filesystem::copy_file(songs.counting, folder + "/" + FindTrack(1)->fileName);
        std::filesystem::current_path(folder);
    }
    ~SongOneHere() { std::filesystem::current_path(previous_); }
    SongOneHere(const SongOneHere&) = delete;
    SongOneHere& operator=(const SongOneHere&) = delete;

  private:
    std::filesystem::path previous_;
};

// The player's create hook finds the output the engine opened early, and the first tick plays the
// song loaded with it: here song one's file is gone by then, so only the song loaded ahead can
// play. Had Init opened the output again, it would be refused as already open. Another song asked
// for first is loaded as ever.
TEST(OutputEarly, ThePlayersCreateHookTakesTheOpenedOutputAndTheSongLoadedAhead) {
    const AudioDriver dummy("dummy");
    const SongOneHere song;
    for (const bool songOneFirst : {true, false}) {
        SCOPED_TRACE(songOneFirst ? "song one first" : "another song first");
        OpenMptEngine engine;
        engine.StartOutputEarly(songOneFirst ? FindTrack(1)->fileName : "orv-5.it");
        testing::RecordingPlayerSink sink;
        PlayerController controller(engine, sink);
        ASSERT_TRUE(controller.FormCreate(0)) << engine.LastError();
        const std::filesystem::path songOne = FindTrack(1)->fileName;
        const std::filesystem::path kept = "kept.xm";
        if (songOneFirst) {
            std::filesystem::rename(songOne, kept);
        }
        controller.Advance();
        EXPECT_NE(controller.CurrentMusic(), 0u) << engine.LastError();
        EXPECT_NE(engine.ChannelIsActive(controller.CurrentMusic()), 0u);
        EXPECT_EQ(engine.MusicGetLength(controller.CurrentMusic(), 0), 4u);
        controller.FormDestroy();
        if (songOneFirst) {
            std::filesystem::rename(kept, songOne);
        }
    }
}

// An output that cannot open is refused at the create hook with the reason, as without the early
// opening; and an engine whose early output nobody asked for (a second start of the program ends
// at once) closes it as it goes.
TEST(OutputEarly, ARefusedOutputIsToldAtTheCreateHookAndAnUnaskedOneClosesWithTheEngine) {
    {
        const AudioDriver none("no-such-driver");
        OpenMptEngine engine;
        engine.StartOutputEarly(FindTrack(1)->fileName);
        testing::RecordingPlayerSink sink;
        PlayerController controller(engine, sink);
        EXPECT_FALSE(controller.FormCreate(0));
        EXPECT_FALSE(engine.LastError().empty());
        controller.FormDestroy();
    }
    const AudioDriver dummy("dummy");
    for (int run = 0; run < 3; ++run) {
        OpenMptEngine engine;
        engine.StartOutputEarly(FindTrack(1)->fileName);
    }
    // Every output above has been closed: one more opens as the first did.
    OpenMptEngine engine;
    engine.StartOutputEarly({});
    EXPECT_EQ(engine.Init(SoundLibrary::kDefaultDevice, PlayerController::kSampleRate,
                          PlayerController::kInitFlags, 0),
              1u)
        << engine.LastError();
    EXPECT_EQ(engine.Free(), 1u);
}

}  // namespace
}  // namespace hollow
