// The whole album end to end through the real engine and the real main window, on a render-only
// output that runs faster than real time (SDL's disk driver writing to /dev/null with no delay),
// so that a lap of the album takes seconds. Prints, per song, how long it lasted and whether the
// tick started it; then the resident memory after song 1 and after song 10.
//   hollow_album_soak [ALBUM-FOLDER [LAPS]]   (default: the project's album/, one lap)
// Exits non-zero if a song was skipped, started by anything but the tick, or if memory grew by
// more than 2 MiB over the lap.
#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HollowApplication.h"
#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "StartUp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kAllowedGrowthKiB = 2048;
constexpr int kSongs = 10;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct SongChange {
    std::string file;
    bool byTick = false;
    double wallSeconds = 0;   // from this load to the next
    double heardSeconds = 0;  // sound heard meanwhile
    long residentKiB = -1;    // before this load, the previous module freed
};

// Passes every call on to the engine and notes each song change: the tick makes one when it
// has just found the channel inactive, and no other call came in between.
class WatchedEngine : public hollow::SoundLibrary {
  public:
    explicit WatchedEngine(hollow::OpenMptEngine& engine, int laps)
        : engine_(engine), laps_(laps) {}

    std::vector<SongChange> changes;

    std::uint32_t Init(std::int32_t d, std::uint32_t f, std::uint32_t fl,
                       std::uintptr_t w) override {
        return Note(engine_.Init(d, f, fl, w));
    }
    std::uint32_t Start() override { return Note(engine_.Start()); }
    std::uint32_t MusicFree(hollow::MusicHandle h) override {
        freeAfterInactive_ = lastWasInactive_;
        return Note(engine_.MusicFree(h));
    }
    hollow::MusicHandle MusicLoad(bool m, const char* file, std::uint64_t o, std::uint32_t l,
                                  std::uint32_t f) override {
        Finish();
        long resident = -1;
        if (!changes.empty()) {
            // The freed module goes to the engine's worker; give it the moment it needs, so
            // that every reading finds no module loaded.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            resident = ResidentKiB();
        }
        changes.push_back({file != nullptr ? file : "", freeAfterInactive_, 0, 0, resident});
        since_ = Clock::now();
        heardAt_ = engine_.HeardFrame();
        if (changes.size() > static_cast<std::size_t>(kSongs * laps_)) {
            // The last lap is complete once song 1 comes round again.
            QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
        }
        return Note(engine_.MusicLoad(m, file, o, l, f));
    }
    std::uint32_t MusicGetLength(hollow::MusicHandle h, std::uint32_t p) override {
        return Note(engine_.MusicGetLength(h, p));
    }
    std::uint32_t MusicPlay(hollow::MusicHandle h) override { return Note(engine_.MusicPlay(h)); }
    std::uint32_t ChannelIsActive(hollow::MusicHandle h) override {
        const std::uint32_t active = engine_.ChannelIsActive(h);
        lastWasInactive_ = active == 0;
        return active;
    }
    std::uint32_t ChannelGetLevel(hollow::MusicHandle h) override {
        return Note(engine_.ChannelGetLevel(h));
    }
    std::uint32_t ChannelGetPosition(hollow::MusicHandle h) override {
        return Note(engine_.ChannelGetPosition(h));
    }
    std::uint32_t ChannelGetData(hollow::MusicHandle h, float* b, std::uint32_t f) override {
        return Note(engine_.ChannelGetData(h, b, f));
    }
    std::uint32_t Free() override { return Note(engine_.Free()); }
    std::string LastError() const override { return engine_.LastError(); }

  private:
    std::uint32_t Note(std::uint32_t answer) {
        lastWasInactive_ = false;
        return answer;
    }
    void Finish() {
        if (!changes.empty()) {
            changes.back().wallSeconds =
                std::chrono::duration<double>(Clock::now() - since_).count();
            changes.back().heardSeconds =
                static_cast<double>(engine_.HeardFrame() - heardAt_) / hollow::kOutputRate;
        }
    }

    hollow::OpenMptEngine& engine_;
    const int laps_;
    bool lastWasInactive_ = false;
    bool freeAfterInactive_ = false;
    Clock::time_point since_;
    std::int64_t heardAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string album = argc > 1 ? argv[1] : HOLLOW_SOURCE_DIR "/album";
    const int laps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    if (::chdir(album.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", album.c_str());
        return 2;
    }
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const auto start = Clock::now();
    hollow::HollowApplication app(argc, argv);
    hollow::OpenMptEngine engine;
    WatchedEngine watch(engine, laps);
    int code = hollow::RunProgram(app, watch);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    const std::vector<SongChange>& changes = watch.changes;
    bool inOrder = changes.size() == static_cast<std::size_t>(kSongs * laps + 1);
    bool allByTick = true;
    double heard = 0;
    std::printf("%-4s %-10s %-5s %9s %9s %14s\n", "song", "file", "tick", "heard s", "wall s",
                "RSS before KiB");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const SongChange& change = changes[i];
        const std::string expected = "orv-" + std::to_string(i % kSongs + 1) + ".";
        inOrder = inOrder && change.file.rfind(expected, 0) == 0;
        allByTick = allByTick && change.byTick;
        heard += change.heardSeconds;
        std::printf("%-4zu %-10s %-5s %9.1f %9.2f %14ld\n", i + 1, change.file.c_str(),
                    change.byTick ? "yes" : "NO", change.heardSeconds, change.wallSeconds,
                    change.residentKiB);
    }
    // After song 1: just before song 2 loads. At the end: just before song 1 comes round again.
    const long afterFirst = changes.size() > 1 ? changes[1].residentKiB : -1;
    const long atEnd = changes.back().residentKiB;
    const long growth = atEnd - afterFirst;
    std::printf("album: %d lap(s), %.0f s of sound in %.1f s (%.0fx real time), exit code %d\n",
                laps, heard, wall, wall > 0 ? heard / wall : 0.0, code);
    std::printf(
        "resident memory: %ld KiB after song 1, %ld KiB at the end, growth %ld KiB "
        "(bound %ld KiB)\n",
        afterFirst, atEnd, growth, kAllowedGrowthKiB);
    std::printf("songs in order: %s; every change made by the tick: %s\n", inOrder ? "yes" : "NO",
                allByTick ? "yes" : "NO");
    if (code == 0 && !(inOrder && allByTick && growth <= kAllowedGrowthKiB)) {
        code = 1;
    }
    return code;
}
