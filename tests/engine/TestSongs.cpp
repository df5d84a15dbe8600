#include "TestSongs.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "ModuleFile.h"
#include "OutputRate.h"
#include "TestModules.h"
#include "XmWriter.h"

namespace hollow::testing {
namespace {

int FullVolume(int, int) {
    return 64;
}

// An order's volume steps so every order sounds different.
int PulseVolume(int order, int row) {
    const int pattern[] = {64, 0, 40, 0, 64, 64, 0, 0, 20, 64, 0, 50, 64, 0, 0, 30};
    return pattern[(row + order * 3) % 16];
}

}  // namespace

std::string MakeScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/hollow-engine-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    return pattern;
}

TestSongs::TestSongs(const std::string& folder) {
    counting = folder + "/counting.xm";
    WriteFileBytes(counting, mod::WriteXm(CountingSong(4, 16, 250, SquareSample(64, 100), kMiddleC,
                                                       &FullVolume)));

    mod::Module jump = CountingSong(3, 8, 250, SquareSample(64, 100), kMiddleC, &FullVolume);
    mod::Cell& last = jump.patterns[2].at(7, 0);
    last.fx = mod::Fx::PositionJump;
    last.param = 0;
    jumpBack = folder + "/jumpback.xm";
    WriteFileBytes(jumpBack, mod::WriteXm(jump));

    // Played at middle C raised by 28 semitones and 100/128: 44093 Hz, so a 32-sample period
    // lands within 0.02 % of bin 8 of a 256-point transform at the output rate.
    mod::Sample tone = SineSample(32, 100);
    tone.rate = 8363.0 * std::exp2((28 + 100.0 / 128) / 12);
    mod::Module sineSong = CountingSong(8, 16, 125, tone, kMiddleC, &FullVolume);
    for (mod::Pattern& pattern : sineSong.patterns) {
        std::fill(pattern.cells.begin(), pattern.cells.end(), mod::Cell{});
    }
    sineSong.patterns[0].at(0, 0) = mod::Cell{kMiddleC, 1, 64};  // one note, held to the end
    sine = folder + "/sine.xm";
    WriteFileBytes(sine, mod::WriteXm(sineSong));

    // 6 orders of 16 rows at speed 3, bpm 120: 62.5 ms a row, 6 s in all.
    mod::Module pulseSong =
        CountingSong(6, 16, 120, SquareSample(40, 110), kMiddleC - 12, &PulseVolume);
    pulseSong.speed = 3;
    pulses = folder + "/pulses.xm";
    WriteFileBytes(pulses, mod::WriteXm(pulseSong));
}

std::vector<float> RenderOffline(const std::string& file) {
    std::string reason;
    auto module = LoadModuleFile(file, &reason);
    if (!module) {
        throw std::runtime_error("cannot load " + file + ": " + reason);
    }
    std::vector<float> stereo;
    std::vector<float> block(2 * 1024);
    for (;;) {
        const std::size_t got = module->read_interleaved_stereo(kOutputRate, 1024, block.data());
        if (got == 0) {
            break;
        }
        stereo.insert(stereo.end(), block.begin(), block.begin() + static_cast<long>(2 * got));
    }
    return stereo;
}

}  // namespace hollow::testing
