#include "TestModules.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace hollow::testing {
namespace {

// A looped sample of `length` 8-bit values (the writer keeps the high byte of each).
mod::Sample LoopedSample(int length, int (*valueAt)(int i, int length, int amplitude),
                         int amplitude) {
    mod::Sample sample;
    sample.name = "sample";
    sample.sixteenBit = false;
    sample.rate = 8363.0;
    sample.basePitch = kMiddleC;
    for (int i = 0; i < length; ++i) {
        sample.data.push_back(static_cast<std::int16_t>(valueAt(i, length, amplitude) * 256));
    }
    sample.loop = mod::Loop::Forward;
    sample.loopStart = 0;
    sample.loopEnd = length;
    return sample;
}

}  // namespace

mod::Sample SineSample(int length, int amplitude) {
    return LoopedSample(
        length,
        [](int i, int n, int a) {
            return static_cast<int>(std::lround(a * std::sin(2.0 * std::numbers::pi * i / n)));
        },
        amplitude);
}

mod::Sample SquareSample(int length, int amplitude) {
    return LoopedSample(
        length, [](int i, int n, int a) { return i < n / 2 ? a : -a; }, amplitude);
}

mod::Module CountingSong(int orders, int rows, int bpm, mod::Sample sample, int pitch,
                         int (*rowVolume)(int order, int row)) {
    mod::Module song;
    song.title = "test song";
    song.channels = 1;
    song.speed = 1;
    song.tempo = bpm;
    mod::Instrument instrument;
    instrument.name = "instrument";
    instrument.samples.push_back(std::move(sample));
    song.instruments.push_back(std::move(instrument));
    for (int order = 0; order < orders; ++order) {
        mod::Pattern pattern(rows, song.channels);
        for (int row = 0; row < rows; ++row) {
            mod::Cell& cell = pattern.at(row, 0);
            cell.note = pitch;
            cell.instrument = 1;
            cell.volume = rowVolume(order, row);
        }
        song.patterns.push_back(std::move(pattern));
        song.orders.push_back(order);
    }
    return song;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace hollow::testing
