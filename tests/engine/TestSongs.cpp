#include "TestSongs.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cstdlib>
#include <stdexcept>

#include "ModuleFile.h"
#include "TinyXm.h"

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
    WriteFileBytes(counting,
                   EncodeXm(CountingSong(4, 16, 250, SquareSample(64, 100), 49, &FullVolume)));

    XmSong jump = CountingSong(3, 8, 250, SquareSample(64, 100), 49, &FullVolume);
    XmCell& last = jump.patterns[2].At(7, 0, jump.channels);
    last.effect = 0x0B;  // position jump
    last.param = 0;
    jumpBack = folder + "/jumpback.xm";
    WriteFileBytes(jumpBack, EncodeXm(jump));

    // Played at C-4 raised by 28 semitones and 100/128: 44093 Hz, so a 32-sample period lands
    // within 0.02 % of bin 8 of a 256-point transform at 44100 Hz.
    XmSample tone = SineSample(32, 100);
    tone.relativeNote = 28;
    tone.finetune = 100;
    XmSong sineSong;
    sineSong.bpm = 125;
    sineSong.instruments.push_back(tone);
    for (int order = 0; order < 8; ++order) {
        XmPattern& pattern = sineSong.AddPattern(16);
        if (order == 0) {
            pattern.At(0, 0, 1) = XmCell{49, 1, 0x50, 0, 0};
        }
        sineSong.orders.push_back(static_cast<std::uint8_t>(order));
    }
    sine = folder + "/sine.xm";
    WriteFileBytes(sine, EncodeXm(sineSong));

    // 6 orders of 16 rows at speed 3, bpm 120: 62.5 ms a row, 6 s in all.
    XmSong pulseSong = CountingSong(6, 16, 120, SquareSample(40, 110), 37, &PulseVolume);
    pulseSong.speed = 3;
    pulses = folder + "/pulses.xm";
    WriteFileBytes(pulses, EncodeXm(pulseSong));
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
        const std::size_t got = module->read_interleaved_stereo(44100, 1024, block.data());
        if (got == 0) {
            break;
        }
        stereo.insert(stereo.end(), block.begin(), block.begin() + static_cast<long>(2 * got));
    }
    return stereo;
}

}  // namespace hollow::testing
