#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "ModuleFile.h"
#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "TestModules.h"
#include "TestSongs.h"
#include "TickRhythm.h"
#include "XmWriter.h"

namespace hollow {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// SDL's dummy driver takes the sound at the real pace and needs no sound server.
void UseDummyOutput() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Polls until `done` holds; false only after a minute. A loaded machine makes this take longer,
// never fail: what the tests wait for is the engine's own heard clock, not the wall clock.
template <typename Done>
bool WaitUntil(Done done) {
    const auto limit = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

double PeakOf(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to && i < stereo.size(); ++i) {
        peak = std::max(peak, std::fabs(stereo[i]));
    }
    return peak;
}

class OpenMptEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new std::string(testing::MakeScratchFolder());
        songs_ = new testing::TestSongs(*folder_);
    }
    static void TearDownTestSuite() {
        delete songs_;
        delete folder_;
    }

    void SetUp() override {
        UseDummyOutput();
        ASSERT_NE(engine_.Init(-1, kOutputRate, 16, 0), 0u) << engine_.LastError();
        engine_.Start();
    }
    void TearDown() override { engine_.Free(); }

    MusicHandle Load(const std::string& file) {
        return engine_.MusicLoad(false, file.c_str(), 0, 0, 1);
    }

    // Polls like the player's tick until the song is no longer heard.
    void PlayToEnd(MusicHandle music, std::vector<std::uint32_t>* positions) {
        const auto limit = Clock::now() + std::chrono::minutes(1);
        while (engine_.ChannelIsActive(music) != 0) {
            if (positions != nullptr) {
                positions->push_back(engine_.ChannelGetPosition(music) & 0xFFFF);
            }
            if (Clock::now() > limit) {
                ADD_FAILURE() << "still playing after a minute";
                break;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    // Waits until `music` has been heard for `seconds`.
    void HearFor(MusicHandle music, double seconds) {
        ASSERT_TRUE(WaitUntil([&] {
            return engine_.MusicHeardMicroseconds(music) >= std::llround(seconds * 1e6);
        })) << "not heard for "
            << seconds << " s";
    }

    static std::string* folder_;
    static testing::TestSongs* songs_;
    OpenMptEngine engine_;
};

std::string* OpenMptEngineTest::folder_ = nullptr;
testing::TestSongs* OpenMptEngineTest::songs_ = nullptr;

TEST_F(OpenMptEngineTest, FilesThatAreNoModulesGiveHandleZero) {
    const std::string garbage = *folder_ + "/garbage.xm";
    testing::WriteFileBytes(garbage, std::vector<std::uint8_t>(3000, 0x5A));
    const std::string empty = *folder_ + "/empty.xm";
    testing::WriteFileBytes(empty, {});
    const std::string folder = *folder_ + "/folder.xm";
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::uint8_t> cut = mod::WriteXm(testing::CountingSong(
        2, 4, 125, testing::SquareSample(8, 50), testing::kMiddleC, [](int, int) { return 64; }));
    cut.resize(40);
    const std::string truncated = *folder_ + "/truncated.xm";
    testing::WriteFileBytes(truncated, cut);
    const std::string fifo = *folder_ + "/fifo.xm";  // no writer: opening it must not hang
    ::mkfifo(fifo.c_str(), 0644);

    for (const std::string& name : {*folder_ + "/missing.xm", garbage, empty, folder, truncated,
                                    fifo, std::string("/dev/zero"), std::string()}) {
        EXPECT_EQ(Load(name), 0u) << name;
    }
    EXPECT_EQ(engine_.MusicLoad(true, songs_->counting.c_str(), 0, 0, 1), 0u)
        << "loading from memory is not offered";
    EXPECT_EQ(engine_.MusicLoad(false, nullptr, 0, 0, 1), 0u);
}

// Sparse, so that a file of gigabytes costs nothing to make.
void MakeSparseFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, size), 0) << path;
    ::close(fd);
}

long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the calls in `run` write to stderr.
std::string StderrOf(const std::function<void()>& run) {
    const std::string path = testing::MakeScratchFolder() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, 2);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OpenMptEngineTest, AFileTooBigForAModuleIsRefusedUnreadWithOneLineOnStderr) {
    const struct {
        const char* name;
        std::int64_t size;
    } cases[] = {{"sparse-4GiB.xm", std::int64_t{4} << 30},
                 {"just-over.xm", kLargestModuleBytes + 1}};
    for (const auto& one : cases) {
        const char* name = one.name;  // a plain variable: Clang 14 cannot capture bindings
        const std::string path = *folder_ + "/" + name;
        MakeSparseFile(path, one.size);
        const long peakBefore = PeakRssKiB();
        const std::string said = StderrOf([&] {
            EXPECT_EQ(Load(path), 0u) << name;
            EXPECT_EQ(Load(path), 0u) << name << ", asked again";
        });
        // Nothing of the file is read: the peak memory stays where it was.
        EXPECT_LT(PeakRssKiB() - peakBefore, 16 * 1024) << name;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find("16 MiB"), std::string::npos) << said;
    }
    // A module exactly at the limit is still read; this one is padded with zeros after its end.
    const std::string atLimit = *folder_ + "/at-limit.xm";
    testing::WriteFileBytes(atLimit, mod::WriteXm(testing::CountingSong(
                                         2, 4, 125, testing::SquareSample(8, 50), testing::kMiddleC,
                                         [](int, int) { return 64; })));
    ASSERT_EQ(::truncate(atLimit.c_str(), kLargestModuleBytes), 0);
    const std::string said = StderrOf([&] { EXPECT_NE(Load(atLimit), 0u); });
    EXPECT_TRUE(said.empty()) << said;
}

TEST(OpenMptEngineTicks, TheTickMovesPastAHugeFileInASongsPlaceWithoutFaltering) {
    UseDummyOutput();
    const std::string folder = testing::MakeScratchFolder();
    {
        const testing::TestSongs songs(folder);
        for (int n = 2; n <= kTrackCount; ++n) {
            std::filesystem::copy_file(
                songs.counting, folder + "/" + FindTrack(static_cast<unsigned>(n))->fileName);
        }
    }
    MakeSparseFile(folder + "/" + FindTrack(1)->fileName, std::int64_t{4} << 30);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    OpenMptEngine engine;
    testing::RecordingPlayerSink sink;
    PlayerController controller(engine, sink);
    ASSERT_TRUE(controller.FormCreate(0)) << engine.LastError();
    const long peakBefore = PeakRssKiB();
    testing::TickFigures refusing;
    StderrOf([&] {
        refusing = testing::Tick(controller, engine, sink, std::chrono::seconds(2),
                                 [&] { return controller.CurrentTrack() == 1; });
    });
    const long peakGrowth = PeakRssKiB() - peakBefore;
    const testing::TickFigures next =
        testing::Tick(controller, engine, sink, std::chrono::seconds(2),
                      [&] { return engine.ChannelIsActive(controller.CurrentMusic()) != 0; });
    controller.FormDestroy();
    std::filesystem::current_path(previous);

    std::printf("the tick that met the huge file took %.2f ms\n", refusing.longestWorkMs);
    EXPECT_EQ(refusing.ticks, 1);
    EXPECT_LT(refusing.longestWorkMs, 50.0) << "the refusal must not hold the tick up";
    EXPECT_LT(peakGrowth, 16 * 1024) << "nothing of the file is read";
    EXPECT_EQ(next.ticks, 1) << "the very next tick starts song 2";
    EXPECT_EQ(controller.CurrentTrack(), 2);
}

TEST_F(OpenMptEngineTest, NamesAreResolvedAgainstTheWorkingFolder) {
    std::array<char, 4096> previous{};
    ASSERT_NE(::getcwd(previous.data(), previous.size()), nullptr);
    ASSERT_EQ(::chdir(folder_->c_str()), 0);
    const MusicHandle music = Load("counting.xm");
    ASSERT_EQ(::chdir(previous.data()), 0);
    EXPECT_NE(music, 0u);
    EXPECT_EQ(engine_.MusicGetLength(music, 0), 4u);
}

TEST_F(OpenMptEngineTest, HandleZeroAndUnknownHandlesAreHarmless) {
    for (const MusicHandle music : {0u, 77u}) {
        std::array<float, 256> fft{};
        fft[0] = 3.0f;
        EXPECT_EQ(engine_.MusicGetLength(music, 0), SoundLibrary::kError);
        EXPECT_EQ(engine_.ChannelIsActive(music), 0u);
        EXPECT_EQ(engine_.ChannelGetLevel(music), 0u);
        EXPECT_EQ(engine_.ChannelGetData(music, fft.data(), SoundLibrary::kDataFft256),
                  SoundLibrary::kError);
        EXPECT_EQ(fft[0], 3.0f) << "nothing is written for an unknown handle";
        EXPECT_EQ(engine_.MusicPlay(music), 0u);
        engine_.MusicFree(music);
        engine_.MusicFree(music);
    }
}

TEST_F(OpenMptEngineTest, PlaysEveryOrderOnceThenFallsSilentWithTheLastOrderShown) {
    const MusicHandle music = Load(songs_->counting);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(engine_.MusicGetLength(music, 0), 4u);
    EXPECT_EQ(engine_.ChannelIsActive(music), 0u) << "loaded is not playing";
    const auto frames =
        static_cast<std::int64_t>(testing::RenderOffline(songs_->counting).size() / 2);

    engine_.MusicPlay(music);
    EXPECT_NE(engine_.ChannelIsActive(music), 0u) << "active from the moment it is started";
    std::vector<std::uint32_t> positions;
    PlayToEnd(music, &positions);

    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::set<std::uint32_t>(positions.begin(), positions.end()),
              (std::set<std::uint32_t>{0, 1, 2, 3}));
    // The tail is heard out: the channel stays active until the song's last frame was heard.
    EXPECT_EQ(engine_.MusicHeardMicroseconds(music), frames * 1'000'000 / kOutputRate);
    EXPECT_EQ(engine_.ChannelGetPosition(music) & 0xFFFF, 3u);
    EXPECT_EQ(engine_.ChannelGetLevel(music), 0u);
}

TEST_F(OpenMptEngineTest, ASongThatJumpsBackEndsInsteadOfLoopingAndCanBePlayedAgain) {
    const MusicHandle music = Load(songs_->jumpBack);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(engine_.MusicGetLength(music, 0), 3u);
    engine_.MusicPlay(music);
    std::vector<std::uint32_t> positions;
    PlayToEnd(music, &positions);
    EXPECT_EQ(positions.back(), 2u);
    EXPECT_EQ(engine_.ChannelGetPosition(music) & 0xFFFF, 2u) << "the end shows the last order";

    engine_.MusicPlay(music);
    EXPECT_NE(engine_.ChannelIsActive(music), 0u);
    EXPECT_EQ(engine_.ChannelGetPosition(music) & 0xFFFF, 0u) << "from the beginning again";
    PlayToEnd(music, nullptr);
}

TEST_F(OpenMptEngineTest, FreeingAPlayingSongSilencesItAndForgetsItsHandle) {
    const MusicHandle first = Load(songs_->counting);
    const MusicHandle second = Load(songs_->jumpBack);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    engine_.MusicPlay(first);
    HearFor(first, 0.1);
    engine_.MusicFree(first);
    EXPECT_EQ(engine_.ChannelIsActive(first), 0u);
    EXPECT_EQ(engine_.MusicGetLength(first, 0), SoundLibrary::kError);
    // The other module is untouched and plays next.
    engine_.MusicPlay(second);
    EXPECT_NE(engine_.ChannelIsActive(second), 0u);
    EXPECT_EQ(engine_.MusicGetLength(second, 0), 3u);
}

// The player frees the song that plays, then loads the next. A load that outlasts several
// periods must not be heard as a gap: what sounds up to the new song's start is the old song.
TEST_F(OpenMptEngineTest, AFreedSongSoundsOnUntilTheNextStartsHoweverLongItsLoadTakes) {
    const MusicHandle sine = Load(songs_->sine);
    ASSERT_NE(sine, 0u);
    engine_.MusicPlay(sine);
    HearFor(sine, 0.3);
    const std::uint32_t playing = engine_.ChannelGetLevel(sine) & 0xFFFF;
    ASSERT_GT(playing, 10u);

    engine_.MusicFree(sine);
    // A slow load: more than three periods pass before the next song is there.
    const std::int64_t freedAt = engine_.HeardFrame();
    ASSERT_TRUE(WaitUntil([&] { return engine_.HeardFrame() > freedAt + 3 * 1024; }));
    const MusicHandle next = Load(songs_->counting);
    engine_.MusicPlay(next);
    // The frame heard now was rendered before the new song started, so it is the old song's; on a
    // machine slow enough to hold this thread up for the output's latency it is already the new
    // song's. Silence is the fault either way.
    const std::uint32_t heard = engine_.ChannelGetLevel(next) & 0xFFFF;
    EXPECT_GT(heard, playing / 2) << "the old song fell silent while the next one loaded";
    PlayToEnd(next, nullptr);
}

TEST_F(OpenMptEngineTest, LevelAndSpectrumDescribeASineBeingHeard) {
    const MusicHandle music = Load(songs_->sine);
    ASSERT_NE(music, 0u);
    const std::vector<float> offline = testing::RenderOffline(songs_->sine);
    // The steady middle of the tone, as libopenmpt renders it with the same settings.
    const double amplitude = PeakOf(offline, offline.size() / 4, offline.size() / 2);
    ASSERT_GT(amplitude, 0.1);

    engine_.MusicPlay(music);
    for (int reading = 0; reading < 5; ++reading) {
        HearFor(music, 0.7 + 0.09 * reading);
        ASSERT_NE(engine_.ChannelIsActive(music), 0u);
        const std::uint32_t level = engine_.ChannelGetLevel(music);
        EXPECT_NEAR(static_cast<double>(level & 0xFFFF), 100.0 * amplitude, 2.0);
        EXPECT_NEAR(static_cast<double>(level >> 16), 100.0 * amplitude, 2.0);

        std::array<float, 256> fft{};
        EXPECT_EQ(engine_.ChannelGetData(music, fft.data(), SoundLibrary::kDataFft256), 2048u);
        const auto peak = std::max_element(fft.begin(), fft.begin() + 128) - fft.begin();
        EXPECT_EQ(peak, 8);
        // A centred sine of amplitude a reads a / 2 in its bin.
        EXPECT_NEAR(fft[8], amplitude / 2.0, amplitude * 0.05);
        for (std::size_t i = 128; i < fft.size(); ++i) {
            ASSERT_EQ(fft[i], 0.0f) << "only the first 128 entries are written";
        }
    }

    std::array<float, 256> untouched{};
    EXPECT_EQ(engine_.ChannelGetData(music, untouched.data(), 0x40000000u), SoundLibrary::kError);
    EXPECT_EQ(engine_.ChannelGetData(music, untouched.data(), 0), SoundLibrary::kError);
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float v) { return v == 0.0f; }));
}

TEST(OpenMptEngineLifecycle, FreeIsHarmlessBeforeInitAfterAFailedInitAndTwice) {
    OpenMptEngine engine;
    engine.Free();
    engine.Free();

    // No usable driver looks to SDL just like a machine with no sound server and no card.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(engine.Init(-1, kOutputRate, 16, 0), 0u);
    EXPECT_NE(engine.LastError().find("no-such-driver"), std::string::npos) << engine.LastError();
    EXPECT_EQ(engine.MusicLoad(false, "anything.xm", 0, 0, 1), 0u);
    engine.Free();
    engine.Free();

    UseDummyOutput();
    EXPECT_EQ(engine.Init(5, kOutputRate, 16, 0), 0u) << "only the default device";
    EXPECT_FALSE(engine.LastError().empty());
    ASSERT_NE(engine.Init(-1, kOutputRate, 16, 0), 0u) << engine.LastError();
    EXPECT_EQ(engine.Init(-1, kOutputRate, 16, 0), 0u) << "already open";
    engine.Free();
    engine.Free();
    ASSERT_NE(engine.Init(-1, kOutputRate, 16, 0), 0u) << "opens again after a release";
    engine.Free();
}

}  // namespace
}  // namespace hollow
