// The player's tick against a sound server that dies and comes back: the tick must keep its
// 30 ms rhythm throughout, because nothing it calls may wait for the server, and the sound must
// return by itself. The test runs a PulseAudio server of its own, so that killing it disturbs
// nobody else's.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "PlayerController.h"
#include "RecordingPlayerSink.h"
#include "TestSongs.h"
#include "TickRhythm.h"

namespace hollow {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A PulseAudio server with a null sink, in the foreground so that this process owns its pid.
class PrivatePulse {
  public:
    explicit PrivatePulse(const std::string& folder) : folder_(folder) {
        ::mkdir((folder_ + "/pulse").c_str(), 0700);
        ::setenv("PULSE_SERVER", ("unix:" + Socket()).c_str(), 1);
    }
    ~PrivatePulse() { Kill(); }

    bool Start() {
        std::vector<std::string> args = {
            "pulseaudio",
            "--daemonize=no",
            "-n",
            "--exit-idle-time=-1",
            "--disallow-exit",
            "--log-target=file:" + folder_ + "/pulse.log",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + Socket(),
            "--load=module-null-sink sink_name=nullsink rate=" + std::to_string(kOutputRate) +
                " channels=2",
        };
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + folder_ + "/pulse", "HOME=" + folder_,
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = 0;
            return false;
        }
        return true;
    }
    // Whether a client gets an answer; asked from a child, as the engine's own connection must
    // not be disturbed.
    bool Answers() const {
        return std::system(
                   ("PULSE_SERVER=unix:" + Socket() + " pactl info >/dev/null 2>&1").c_str()) == 0;
    }
    void Kill() {
        if (pid_ != 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

  private:
    std::string Socket() const { return folder_ + "/native"; }

    std::string folder_;
    pid_t pid_ = 0;
};

TEST(ServerLoss, TicksKeepTheirRhythmWhileTheServerIsGoneAndWhenItReturns) {
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    }
    ::unsetenv("SDL_AUDIODRIVER");  // the default path, as the player takes it
    const std::string folder = testing::MakeScratchFolder();
    {
        // Short songs, so that the tick changes songs while the server is away and back.
        const testing::TestSongs songs(folder);
        for (int n = 1; n <= kTrackCount; ++n) {
            std::filesystem::copy_file(
                songs.counting, folder + "/" + FindTrack(static_cast<unsigned>(n))->fileName);
        }
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    PrivatePulse pulse(folder);
    ASSERT_TRUE(pulse.Start()) << "cannot start pulseaudio";
    const auto waitStart = Clock::now();
    while (!pulse.Answers() && Clock::now() - waitStart < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(pulse.Answers()) << "the private PulseAudio server does not answer";

    OpenMptEngine engine;
    testing::RecordingPlayerSink sink;
    PlayerController controller(engine, sink);
    ASSERT_TRUE(controller.FormCreate(0)) << engine.LastError();

    // The first song's load also sets up libopenmpt and SDL once; that is not what is measured.
    testing::Tick(controller, engine, sink, milliseconds(300), testing::Never);
    // A second of ticks with the server up, longer if need be: a fresh null sink may hold a new
    // stream for up to 2 s before it starts to run.
    const auto upSince = Clock::now();
    const testing::TickFigures before =
        testing::Tick(controller, engine, sink, std::chrono::seconds(5), [&] {
            return Clock::now() - upSince >= std::chrono::seconds(1) && engine.HeardFrame() > 0;
        });
    const std::int64_t heardBefore = engine.HeardFrame();
    EXPECT_GT(heardBefore, 0) << "nothing was heard while the server ran";
    const int songBefore = controller.CurrentTrack();

    pulse.Kill();
    const testing::TickFigures gone =
        testing::Tick(controller, engine, sink, std::chrono::seconds(2), testing::Never);

    ASSERT_TRUE(pulse.Start());
    const std::int64_t heardWhileGone = engine.HeardFrame();
    // Back: the engine has reopened the output by itself once frames are heard again.
    const testing::TickFigures back =
        testing::Tick(controller, engine, sink, std::chrono::seconds(15),
                      [&] { return engine.HeardFrame() > heardWhileGone + kOutputRate; });
    const bool soundReturned = engine.HeardFrame() > heardWhileGone + kOutputRate;
    const testing::TickFigures after =
        testing::Tick(controller, engine, sink, std::chrono::seconds(1), testing::Never);
    controller.FormDestroy();
    std::filesystem::current_path(previous);

    const struct {
        const char* phase;
        testing::TickFigures figures;
    } phases[] = {
        {"server up", before}, {"server gone", gone}, {"server back", back}, {"after", after}};
    for (const auto& [phase, figures] : phases) {
        std::printf("%-12s %4d ticks, longest tick %.2f ms, longest gap between ticks %.1f ms\n",
                    phase, figures.ticks, figures.longestWorkMs, figures.longestGapMs);
        // The issue this guards against: reopening inside the tick's calls, up to 0.1 s a try.
        // A tick's own work is well under a millisecond; 50 ms leaves the machine room to be busy.
        EXPECT_LT(figures.longestWorkMs, 50.0) << phase;
        EXPECT_GT(figures.ticks, 0) << phase;
    }
    EXPECT_TRUE(soundReturned) << "the sound did not come back after the server returned";
    EXPECT_NE(controller.CurrentTrack(), songBefore) << "the album stopped moving on";
}

}  // namespace
}  // namespace hollow
