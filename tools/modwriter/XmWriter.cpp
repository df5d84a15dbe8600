/*
 * Turns a Module into the bytes of an XM file. WriteXm checks the format's limits, writes the
 * header and order table, then the patterns and finally the instruments, since a reader expects
 * that order. PackXmPattern compresses the cells with the help of XmNote and ToXm; WriteInstrument
 * adds the sample headers and delta-coded data. What XM cannot hold is clamped, dropped or refused
 * with std::invalid_argument, depending on the field.
 */
#include "XmWriter.h"

#include <algorithm>
#include <stdexcept>

#include "ByteWriter.h"
#include "SampleTuning.h"

namespace hollow::mod {
namespace {

struct XmEffect {
    int type = 0;
    int param = 0;
    // Tells an arpeggio, whose type is 0, from no effect at all.
    bool present = false;
};

XmEffect ToXm(Fx fx, int p) {
    auto e = [](int t, int v) { return XmEffect{t, v & 0xFF, true}; };
    switch (fx) {
        case Fx::None:
            return {};
        case Fx::Arpeggio:
            return e(0x0, p);
        case Fx::PortaUp:
            return e(0x1, p);
        case Fx::PortaDown:
            return e(0x2, p);
        case Fx::TonePorta:
            return e(0x3, p);
        case Fx::Vibrato:
            return e(0x4, p);
        case Fx::VolumeSlide:
            return e(0xA, p);
        case Fx::Panning:
            return e(0x8, p);
        case Fx::SampleOffset:
            return e(0x9, p);
        case Fx::PositionJump:
            return e(0xB, p);
        case Fx::PatternBreak:
            // The row is stored as two decimal digits: row 32 becomes 0x32.
            return e(0xD, (p / 10) * 16 + p % 10);
        case Fx::Speed:
            // Speed and tempo share one effect, and a reader takes values below 32 as speed, so
            // the two clamps must not overlap.
            return e(0xF, std::clamp(p, 1, 31));
        case Fx::Tempo:
            return e(0xF, std::clamp(p, 32, 255));
        case Fx::GlobalVolume:
            return e(0x10, std::clamp(p, 0, 64));
        case Fx::NoteCut:
            return e(0xE, 0xC0 | (p & 0xF));
        case Fx::NoteDelay:
            return e(0xE, 0xD0 | (p & 0xF));
        case Fx::Retrigger:
            return e(0x1B, p);
        case Fx::FilterCutoff:
            return {};  // no filter in XM
    }
    return {};
}

// Maps pitches 12..107 to 1..96, so 60 becomes 49; 0 means no note. A note cut becomes the same
// key-off as a release, as XM has no separate cut note.
int XmNote(int note) {
    if (note == kNoNote)
        return 0;
    if (note == kNoteOff || note == kNoteCut)
        return 97;
    if (note < kLowestPitch || note > kHighestPitch)
        throw std::invalid_argument("XM note out of range");
    return note - 11;
}

void WriteEnvelopePoints(ByteWriter& w, const Envelope& env) {
    if (env.points.size() > 12)
        throw std::invalid_argument("XM envelope has at most 12 points");
    for (std::size_t i = 0; i < 12; ++i) {
        if (i < env.points.size()) {
            w.u16(env.points[i].tick);
            w.u16(std::clamp(env.points[i].value, 0, 64));
        } else {
            w.u16(0);
            w.u16(0);
        }
    }
}

int EnvelopeFlags(const Envelope& env) {
    if (!env.enabled())
        return 0;
    return 1 | (env.sustain >= 0 ? 2 : 0) | (env.loopStart >= 0 ? 4 : 0);
}

// Stores differences, starting from 0 for each sample: 100, 300, 250 becomes 100, 200, -50. Large
// jumps wrap, and the reader's sum wraps back. With 8 bits the difference is taken after the
// reduction, so rounding errors cannot add up.
void WriteDeltaSamples(ByteWriter& w, const Sample& s) {
    if (s.sixteenBit) {
        std::int16_t prev = 0;
        for (std::int16_t v : s.data) {
            w.u16(static_cast<std::uint16_t>(v - prev));
            prev = v;
        }
    } else {
        std::int8_t prev = 0;
        for (std::int16_t v : s.data) {
            const auto b = static_cast<std::int8_t>(v >> 8);
            w.u8(static_cast<std::uint8_t>(b - prev));
            prev = b;
        }
    }
}

void WriteInstrument(ByteWriter& w, const Instrument& ins) {
    if (ins.samples.empty() || ins.samples.size() > 16) {
        throw std::invalid_argument("XM instrument needs 1..16 samples");
    }
    // Size of the instrument header including this field, up to and including the 22 zeros below;
    // a change to any field in between must keep the sum.
    w.u32(263);
    w.text(ins.name, 22);
    w.u8(0);
    w.u16(static_cast<int>(ins.samples.size()));
    w.u32(40);
    for (int n = 0; n < 96; ++n) {
        // Entry 0 belongs to pitch 12, the lowest XM note, so a non-empty keyMap must reach pitch
        // 107.
        const int pitch = n + 12;
        w.u8(ins.keyMap.empty() ? 0 : ins.keyMap[pitch]);
    }
    WriteEnvelopePoints(w, ins.volumeEnvelope);
    WriteEnvelopePoints(w, ins.panningEnvelope);
    w.u8(static_cast<int>(ins.volumeEnvelope.points.size()));
    w.u8(static_cast<int>(ins.panningEnvelope.points.size()));
    for (const Envelope* env : {&ins.volumeEnvelope, &ins.panningEnvelope}) {
        w.u8(std::max(env->sustain, 0));
        w.u8(std::max(env->loopStart, 0));
        w.u8(std::max(env->loopEnd, 0));
    }
    w.u8(EnvelopeFlags(ins.volumeEnvelope));
    w.u8(EnvelopeFlags(ins.panningEnvelope));
    w.u8(ins.vibrato.type);
    w.u8(ins.vibrato.sweep);
    w.u8(ins.vibrato.depth);
    w.u8(ins.vibrato.rate);
    w.u16(std::clamp(ins.fadeout, 0, 0xFFF));
    w.zeros(22);

    for (const Sample& s : ins.samples) {
        const int unit = s.sixteenBit ? 2 : 1;
        const XmTuning tuning = XmTuningFor(s);
        const bool looped = s.loop != Loop::None && s.loopEnd > s.loopStart;
        // XM counts sample lengths in bytes and stores a loop length, not an end: 16-bit frames
        // 100 to 900 become start 200, length 1600.
        w.u32(static_cast<std::uint32_t>(s.data.size() * unit));
        w.u32(static_cast<std::uint32_t>((looped ? s.loopStart : 0) * unit));
        w.u32(static_cast<std::uint32_t>((looped ? s.loopEnd - s.loopStart : 0) * unit));
        w.u8(std::clamp(s.volume, 0, 64));
        // Negative tuning goes out as two's complement: 22050 Hz at pitch 60 gives relative note
        // 17 and finetune -28, written as 228.
        w.u8(tuning.finetune & 0xFF);
        int type = looped ? (s.loop == Loop::Forward ? 1 : 2) : 0;
        if (s.sixteenBit)
            type |= 0x10;
        w.u8(type);
        w.u8(std::clamp(s.panning, 0, 255));
        w.u8(tuning.relativeNote & 0xFF);
        w.u8(0);
        w.text(s.name, 22);
    }
    // The data follows after all the headers, in the same order.
    for (const Sample& s : ins.samples)
        WriteDeltaSamples(w, s);
}

}  // namespace

std::vector<std::uint8_t> PackXmPattern(const Pattern& pattern) {
    ByteWriter w;
    for (int r = 0; r < pattern.rows; ++r) {
        for (int c = 0; c < pattern.channels; ++c) {
            const Cell& cell = pattern.at(r, c);
            const int note = XmNote(cell.note);
            const int ins = cell.instrument;
            // The offset of 0x10 keeps volume 0 distinct from an empty volume column.
            const int vol = cell.volume >= 0 ? 0x10 + std::min(cell.volume, 64) : 0;
            const XmEffect fx = ToXm(cell.fx, cell.param);
            const int flags = (note ? 1 : 0) | (ins ? 2 : 0) | (vol ? 4 : 0) |
                              (fx.present && fx.type ? 8 : 0) | (fx.present && fx.param ? 16 : 0);
            // A full cell needs no flag byte, because its first byte is a note of at most 97 and
            // so lacks the high bit that marks a packed cell. Note 60, instrument 1, volume 64
            // without effect packs as 0x87, 49, 1, 0x50.
            if (flags == 31) {
                w.u8(note);
                w.u8(ins);
                w.u8(vol);
                w.u8(fx.type);
                w.u8(fx.param);
                continue;
            }
            w.u8(0x80 | flags);
            if (flags & 1)
                w.u8(note);
            if (flags & 2)
                w.u8(ins);
            if (flags & 4)
                w.u8(vol);
            if (flags & 8)
                w.u8(fx.type);
            if (flags & 16)
                w.u8(fx.param);
        }
    }
    return w.take();
}

std::vector<std::uint8_t> WriteXm(const Module& m) {
    if (m.channels < 1 || m.channels > 32)
        throw std::invalid_argument("XM has 1..32 channels");
    if (m.orders.empty() || m.orders.size() > 256)
        throw std::invalid_argument("XM order count");
    if (m.patterns.size() > 256 || m.instruments.size() > 128) {
        throw std::invalid_argument("XM pattern or instrument count");
    }
    ByteWriter w;
    w.text("Extended Module: ", 17);
    w.text(m.title, 20);
    w.u8(0x1A);
    w.text("hollow modwriter", 20);
    w.u16(0x0104);
    // Counts this field, the eight 16-bit values and the 256 order bytes, which are written in
    // full however short the song is.
    w.u32(276);
    w.u16(static_cast<int>(m.orders.size()));
    w.u16(m.restart);
    w.u16(m.channels);
    w.u16(static_cast<int>(m.patterns.size()));
    w.u16(static_cast<int>(m.instruments.size()));
    w.u16(1);  // linear frequency table
    w.u16(m.speed);
    w.u16(m.tempo);
    for (int i = 0; i < 256; ++i) {
        w.u8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);
    }
    for (const Pattern& p : m.patterns) {
        // Packed cells carry no channel number, so a pattern of another width would shift the rest
        // of its cells.
        if (p.channels != m.channels || p.rows < 1 || p.rows > 256) {
            throw std::invalid_argument("XM pattern shape");
        }
        // Packed separately because the size comes before the data. It fits 16 bits: 256 rows of
        // 32 channels at 5 bytes make 40960.
        const std::vector<std::uint8_t> packed = PackXmPattern(p);
        w.u32(9);
        w.u8(0);
        w.u16(p.rows);
        w.u16(static_cast<int>(packed.size()));
        w.append(packed);
    }
    for (const Instrument& ins : m.instruments)
        WriteInstrument(w, ins);
    return w.take();
}

}  // namespace hollow::mod
