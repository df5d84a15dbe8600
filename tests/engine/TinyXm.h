#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hollow::testing {

// Just enough of the XM format to build small test songs in a fixture: unpacked patterns and
// one 8-bit sample per instrument, no envelopes.
struct XmCell {
    std::uint8_t note = 0;  // 1..96, 97 = key off, 0 = none
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;  // volume column byte (0x10..0x50 sets 0..64)
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct XmPattern {
    int rows = 16;
    std::vector<XmCell> cells;  // rows * channels, row by row

    XmCell& At(int row, int channel, int channels) {
        return cells[static_cast<std::size_t>(row * channels + channel)];
    }
};

struct XmSample {
    std::vector<std::int8_t> data;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;  // 0 = no loop
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::int8_t relativeNote = 0;
    std::uint8_t panning = 128;
};

struct XmSong {
    int channels = 1;
    int speed = 1;  // ticks per row
    int bpm = 125;
    std::vector<std::uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmSample> instruments;  // one sample each

    XmPattern& AddPattern(int rows);
};

std::vector<std::uint8_t> EncodeXm(const XmSong& song);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One period of a sine, `length` samples long, at `amplitude` (1..127), looped.
XmSample SineSample(int length, int amplitude);
// A loud square wave with its loop, good for levels that must be far from silence.
XmSample SquareSample(int length, int amplitude);

// A one-channel song of `orders` orders (one pattern each) of `rows` rows at speed 1 and `bpm`;
// every row starts `note` on instrument 1 at the volume given by `rowVolume(order, row)`.
XmSong CountingSong(int orders, int rows, int bpm, XmSample sample, std::uint8_t note,
                    int (*rowVolume)(int order, int row));

}  // namespace hollow::testing
