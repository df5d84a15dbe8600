#include "TinyXm.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace hollow::testing {
namespace {

class Bytes {
  public:
    void U8(unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
        }
    }
    void Zeros(std::size_t n) { out.insert(out.end(), n, 0); }
    std::vector<std::uint8_t> out;
};

}  // namespace

XmPattern& XmSong::AddPattern(int rows) {
    XmPattern pattern;
    pattern.rows = rows;
    pattern.cells.resize(static_cast<std::size_t>(rows * channels));
    patterns.push_back(pattern);
    return patterns.back();
}

std::vector<std::uint8_t> EncodeXm(const XmSong& song) {
    Bytes b;
    b.Text("Extended Module: ", 17);
    b.Text("test song", 20);
    b.U8(0x1A);
    b.Text("hollow tests", 20);
    b.U16(0x0104);
    b.U32(276);
    b.U16(static_cast<unsigned>(song.orders.size()));
    b.U16(0);  // restart position
    b.U16(static_cast<unsigned>(song.channels));
    b.U16(static_cast<unsigned>(song.patterns.size()));
    b.U16(static_cast<unsigned>(song.instruments.size()));
    b.U16(1);  // linear frequency table
    b.U16(static_cast<unsigned>(song.speed));
    b.U16(static_cast<unsigned>(song.bpm));
    for (std::size_t i = 0; i < 256; ++i) {
        b.U8(i < song.orders.size() ? song.orders[i] : 0);
    }
    for (const XmPattern& pattern : song.patterns) {
        b.U32(9);
        b.U8(0);
        b.U16(static_cast<unsigned>(pattern.rows));
        b.U16(static_cast<unsigned>(pattern.cells.size() * 5));
        for (const XmCell& cell : pattern.cells) {
            b.U8(cell.note);
            b.U8(cell.instrument);
            b.U8(cell.volume);
            b.U8(cell.effect);
            b.U8(cell.param);
        }
    }
    for (const XmSample& sample : song.instruments) {
        b.U32(263);
        b.Text("instrument", 22);
        b.U8(0);
        b.U16(1);
        b.U32(40);
        b.Zeros(96);       // every note plays sample 0
        b.Zeros(48 + 48);  // envelopes
        b.Zeros(2 + 3 + 3 + 2 + 4);
        b.U16(0);  // fade-out
        b.Zeros(22);
        b.U32(static_cast<std::uint32_t>(sample.data.size()));
        b.U32(sample.loopStart);
        b.U32(sample.loopLength);
        b.U8(sample.volume);
        b.U8(static_cast<std::uint8_t>(sample.finetune));
        b.U8(sample.loopLength > 0 ? 1 : 0);
        b.U8(sample.panning);
        b.U8(static_cast<std::uint8_t>(sample.relativeNote));
        b.U8(0);
        b.Text("sample", 22);
        std::int8_t previous = 0;
        for (const std::int8_t value : sample.data) {
            b.U8(static_cast<std::uint8_t>(value - previous));
            previous = value;
        }
    }
    return b.out;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

XmSample SineSample(int length, int amplitude) {
    XmSample sample;
    for (int i = 0; i < length; ++i) {
        sample.data.push_back(static_cast<std::int8_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / length))));
    }
    sample.loopLength = static_cast<std::uint32_t>(length);
    return sample;
}

XmSample SquareSample(int length, int amplitude) {
    XmSample sample;
    for (int i = 0; i < length; ++i) {
        sample.data.push_back(static_cast<std::int8_t>(i < length / 2 ? amplitude : -amplitude));
    }
    sample.loopLength = static_cast<std::uint32_t>(length);
    return sample;
}

XmSong CountingSong(int orders, int rows, int bpm, XmSample sample, std::uint8_t note,
                    int (*rowVolume)(int order, int row)) {
    XmSong song;
    song.bpm = bpm;
    song.instruments.push_back(std::move(sample));
    for (int order = 0; order < orders; ++order) {
        XmPattern& pattern = song.AddPattern(rows);
        for (int row = 0; row < rows; ++row) {
            XmCell& cell = pattern.At(row, 0, song.channels);
            cell.note = note;
            cell.instrument = 1;
            cell.volume = static_cast<std::uint8_t>(0x10 + rowVolume(order, row));
        }
        song.orders.push_back(static_cast<std::uint8_t>(order));
    }
    return song;
}

}  // namespace hollow::testing
