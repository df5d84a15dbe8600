// The player's tick against a sound server that dies and comes back: the tick must keep its
// 30 ms rhythm throughout, because nothing it calls may wait for the server, and the sound must
// return by itself. The test runs a PulseAudio server of its own, so that killing it disturbs
// nobody else's; or, with HOLLOW_TEST_RESTART_SERVICES=1 under `scripts/services run`, it kills
// and restarts the sound servers of that private set, PipeWire's included.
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
#include <memory>
#include <string>
#include <thread>
#include <utility>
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

// A sound server the test may kill and start again.
class SoundServer {
  public:
    virtual ~SoundServer() = default;
    virtual bool Start() = 0;
    virtual void Kill() = 0;
    // Whether a client gets an answer; asked from a child, as the engine's own connection must
    // not be disturbed.
    bool Answers() const { return std::system("pactl info >/dev/null 2>&1") == 0; }
};

// A PulseAudio server with a null sink, in the foreground so that this process owns its pid.
class PrivatePulse final : public SoundServer {
  public:
    explicit PrivatePulse(const std::string& folder) : folder_(folder) {
        ::mkdir((folder_ + "/pulse").c_str(), 0700);
        ::setenv("PULSE_SERVER", ("unix:" + Socket()).c_str(), 1);
    }
    ~PrivatePulse() override { Kill(); }

    bool Start() override {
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
    void Kill() override {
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

// The sound servers of a `scripts/services` set, killed and started by that script.
class ServicesSound final : public SoundServer {
  public:
    explicit ServicesSound(std::string folder) : folder_(std::move(folder)) {}
    bool Start() override { return Services("start-sound"); }
    void Kill() override { Services("kill-sound"); }

  private:
    bool Services(const char* command) const {
        const std::string line = std::string(HOLLOW_SERVICES_SCRIPT) + " " + command + " '" +
                                 folder_ + "' >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }
    std::string folder_;
};

TEST(ServerLoss, TicksKeepTheirRhythmWhileTheServerIsGoneAndWhenItReturns) {
    const char* servicesDir = std::getenv("HOLLOW_TEST_RESTART_SERVICES") != nullptr
                                  ? std::getenv("SERVICES_DIR")
                                  : nullptr;
    if (servicesDir == nullptr && std::system("command -v pulseaudio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    }
    // The default path, as the player takes it, unless the run names SDL's driver to test.
    const char* driver = std::getenv("HOLLOW_TEST_AUDIODRIVER");
    if (driver != nullptr) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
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

    std::unique_ptr<SoundServer> server;
    if (servicesDir != nullptr) {
        server = std::make_unique<ServicesSound>(servicesDir);
    } else {
        server = std::make_unique<PrivatePulse>(folder);
        ASSERT_TRUE(server->Start()) << "cannot start pulseaudio";
    }
    const auto waitStart = Clock::now();
    while (!server->Answers() && Clock::now() - waitStart < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(server->Answers()) << "the sound server does not answer";

    OpenMptEngine engine;
    testing::RecordingPlayerSink sink;
    PlayerController controller(engine, sink);
    ASSERT_TRUE(controller.FormCreate(0)) << engine.LastError();
    // PulseAudio's protocol natively; SDL only where the run asks for one of its drivers.
    EXPECT_EQ(engine.OutputName(), driver != nullptr ? driver : "pulseaudio (native)");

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

    server->Kill();
    const testing::TickFigures gone =
        testing::Tick(controller, engine, sink, std::chrono::seconds(2), testing::Never);

    ASSERT_TRUE(server->Start()) << "cannot start the sound server again";
    const auto returnedAt = Clock::now();
    const std::int64_t heardWhileGone = engine.HeardFrame();
    // Back: the engine has reopened the output by itself once frames are heard again.
    double soundBackAfter = -1.0;
    const testing::TickFigures back =
        testing::Tick(controller, engine, sink, std::chrono::seconds(15), [&] {
            if (soundBackAfter < 0 && engine.HeardFrame() > heardWhileGone) {
                soundBackAfter = std::chrono::duration<double>(Clock::now() - returnedAt).count();
            }
            return engine.HeardFrame() > heardWhileGone + kOutputRate;
        });
    const bool soundReturned = engine.HeardFrame() > heardWhileGone + kOutputRate;
    std::printf("output %s; sound back %.2f s after the server was started again\n",
                engine.OutputName().c_str(), soundBackAfter);
    EXPECT_EQ(engine.OutputName(), driver != nullptr ? driver : "pulseaudio (native)")
        << "reopened on another output";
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
