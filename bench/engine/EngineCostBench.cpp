// CPU cost of the engine per second of audio, next to libopenmpt rendering the same module bare
// with the same settings. Usage: hollow_engine_bench [module] [seconds]
// Without a module it takes album/orv-1.xm when present, else a generated test song.
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HeardClock.h"
#include "HeardMeters.h"
#include "ModuleFile.h"
#include "MusicMixer.h"
#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "Spectrum256.h"
#include "TestSongs.h"

namespace {

constexpr int kPeriod = 1024;
constexpr int kTickFrames = hollow::kOutputRate * 30 / 1000;  // the player polls every 30 ms

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::unique_ptr<openmpt::module> Load(const std::string& file) {
    std::string reason;
    auto module = hollow::LoadModuleFile(file, &reason);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), reason.c_str());
        std::exit(1);
    }
    return module;
}

// libopenmpt alone, period by period.
double BareSeconds(const std::string& file, std::int64_t frames) {
    auto module = Load(file);
    std::vector<float> block(2 * kPeriod);
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (std::int64_t done = 0; done < frames; done += kPeriod) {
        module->read_interleaved_stereo(hollow::kOutputRate, kPeriod, block.data());
    }
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

// What the engine does for the same audio: the mixer fills periods and the ring, the clock takes
// an anchor per period, and every 30 ms of audio the player's tick reads two levels, the
// position and the spectrum.
double EnginePathSeconds(const std::string& file, std::int64_t frames) {
    auto module = Load(file);
    hollow::Voice voice;
    voice.module = module.get();
    auto mixer = std::make_unique<hollow::MusicMixer>(hollow::kOutputRate);
    mixer->Start(&voice);
    hollow::HeardClock clock(hollow::kOutputRate);
    hollow::Spectrum256 spectrum;
    std::vector<float> block(2 * kPeriod);
    std::array<float, 256> fft{};
    std::int64_t nextTick = 0;
    std::uint32_t sink = 0;
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (std::int64_t done = 0; done < frames; done += kPeriod) {
        mixer->Render(block.data(), kPeriod);
        const std::int64_t ns = done * 1'000'000'000 / hollow::kOutputRate;
        clock.OnPeriod(ns, done, kPeriod, 0);
        for (; nextTick < done + kPeriod; nextTick += kTickFrames) {
            const std::int64_t heard =
                clock.HeardFrame(nextTick * 1'000'000'000 / hollow::kOutputRate);
            sink += hollow::HeardLevel(mixer->Ring(), heard) & 0xFFFF;
            sink += hollow::HeardLevel(mixer->Ring(), heard) >> 16;
            std::uint16_t order = 0;
            mixer->Ring().OrderAt(heard - 1, &order);
            sink += order;
            hollow::HeardSpectrum(mixer->Ring(), heard, spectrum, fft.data());
            sink += fft[1] > 0.5f ? 1u : 0u;
        }
    }
    const double used = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    if (sink == 0xFFFFFFFFu) {
        std::printf("(unlikely)\n");  // keeps the reads from being optimised away
    }
    return used;
}

// The whole engine on SDL's dummy output in real time, polled like the player: every thread
// of the process counts, SDL's own included.
double LiveSeconds(const std::string& file, double seconds) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    hollow::OpenMptEngine engine;
    if (engine.Init(-1, hollow::kOutputRate, 0, 0) == 0) {
        std::fprintf(stderr, "no output: %s\n", engine.LastError().c_str());
        std::exit(1);
    }
    const hollow::MusicHandle music = engine.MusicLoad(false, file.c_str(), 0, 0, 1);
    const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    engine.MusicPlay(music);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::array<float, 256> fft{};
    while (std::chrono::steady_clock::now() < until && engine.ChannelIsActive(music) != 0) {
        engine.ChannelGetLevel(music);
        engine.ChannelGetLevel(music);
        engine.ChannelGetPosition(music);
        engine.ChannelGetData(music, fft.data(), hollow::SoundLibrary::kDataFft256);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const double used = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    engine.Free();
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    if (file.empty()) {
        const std::filesystem::path album =
            std::filesystem::path(HOLLOW_SOURCE_DIR) / "album/orv-1.xm";
        if (std::filesystem::exists(album)) {
            file = album.string();
        } else {
            static const hollow::testing::TestSongs songs(hollow::testing::MakeScratchFolder());
            file = songs.pulses;
        }
    }
    const double songSeconds = static_cast<double>(Load(file)->get_duration_seconds());
    const double audio = std::min(seconds, songSeconds);
    const auto frames = static_cast<std::int64_t>(audio * hollow::kOutputRate);

    double bare = 1e9;
    double path = 1e9;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, BareSeconds(file, frames));
        path = std::min(path, EnginePathSeconds(file, frames));
    }
    const double liveSeconds = std::min(audio, 10.0);
    const double live = LiveSeconds(file, liveSeconds);

    std::printf("module: %s (%.1f s of audio, best of 5)\n", file.c_str(), audio);
    std::printf("libopenmpt bare            : %7.3f ms CPU per s of audio\n",
                1000.0 * bare / audio);
    std::printf("engine render+meters path  : %7.3f ms CPU per s of audio  ratio %.3f\n",
                1000.0 * path / audio, path / bare);
    std::printf(
        "engine live on SDL dummy   : %7.3f ms CPU per s of audio  ratio %.3f (%.0f s, whole "
        "process)\n",
        1000.0 * live / liveSeconds, (live / liveSeconds) / (bare / audio), liveSeconds);
    return 0;
}
