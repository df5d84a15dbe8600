/*
 * Serialises a Module into the bytes of an IT file: header, order list, offset table, instruments,
 * sample headers, patterns and finally sample data. The table is reserved as zeros and patched as
 * each block's position becomes known; sample headers get their data offsets the same way at the
 * end. The samples of all instruments form one numbered list, so an instrument's key map is
 * shifted by the index of its first sample. Input the format cannot hold throws
 * std::invalid_argument, while a block whose size disagrees with the layout constants throws
 * std::logic_error.
 */
#include "ItWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ByteWriter.h"
#include "SampleTuning.h"

namespace hollow::mod {
namespace {

constexpr int kHeaderSize = 0xC0;
// 64 bytes of settings, 240 of note map, three envelopes of 82 and 4 of padding.
constexpr int kInstrumentSize = 554;
constexpr int kSampleHeaderSize = 80;

struct ItCommand {
    // 0 means no effect, which keeps the command bit out of the pattern mask.
    int command = 0;  // 1 = A ... 26 = Z
    int param = 0;
};

int Letter(char c) {
    return c - 'A' + 1;
}

ItCommand ToIt(Fx fx, int p) {
    auto c = [](char letter, int v) { return ItCommand{Letter(letter), v & 0xFF}; };
    switch (fx) {
        case Fx::None:
            return {};
        case Fx::Arpeggio:
            return c('J', p);
        case Fx::PortaUp:
            return c('F', p);
        case Fx::PortaDown:
            return c('E', p);
        case Fx::TonePorta:
            return c('G', p);
        case Fx::Vibrato:
            return c('H', p);
        case Fx::VolumeSlide:
            return c('D', p);
        case Fx::Panning:
            return c('X', p);
        case Fx::SampleOffset:
            return c('O', p);
        case Fx::PositionJump:
            return c('B', p);
        case Fx::PatternBreak:
            return c('C', p);
        case Fx::Speed:
            return c('A', std::clamp(p, 1, 255));
        case Fx::Tempo:
            // IT reads T parameters below 0x20 as tempo slides, so lower values are raised to 32.
            return c('T', std::clamp(p, 32, 255));
        case Fx::GlobalVolume:
            // IT's global volume runs to 128 rather than 64, hence the doubling: 40 becomes 80.
            return c('V', std::clamp(p * 2, 0, 128));
        case Fx::NoteCut:
            // S commands carry a subcommand in the high nibble, leaving four bits for the tick: a
            // cut at tick 3 is 0xC3.
            return c('S', 0xC0 | (p & 0xF));
        case Fx::NoteDelay:
            return c('S', 0xD0 | (p & 0xF));
        case Fx::Retrigger:
            return c('Q', p);
        case Fx::FilterCutoff:
            return c('Z', std::clamp(p, 0, 127));
    }
    return {};
}

// Called only for cells that have a note, so kNoNote needs no case here.
int ItNote(int note) {
    if (note == kNoteOff)
        return 255;
    if (note == kNoteCut)
        return 254;
    if (note < 0 || note > 119)
        throw std::invalid_argument("IT note out of range");
    return note;
}

// Packs a pattern row by row. Each stored cell is a channel byte, a mask when it changed, then the
// fields the mask names; cells with nothing to store are skipped.
std::vector<std::uint8_t> PackItPattern(const Pattern& p) {
    ByteWriter w;
    // -1 equals no real mask, so the first stored cell of a channel spells its mask out. The 64
    // entries suffice because WriteIt limits the channel count.
    std::vector<int> lastMask(64, -1);
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.channels; ++c) {
            const Cell& cell = p.at(r, c);
            if (cell.empty())
                continue;
            const ItCommand cmd = ToIt(cell.fx, cell.param);
            // Volume is tested with >= 0 because 0 is a real volume; only negative means unset.
            const int mask = (cell.note != kNoNote ? 1 : 0) | (cell.instrument ? 2 : 0) |
                             (cell.volume >= 0 ? 4 : 0) | (cmd.command ? 8 : 0);
            if (mask == 0)
                continue;
            // Only the mask is reused, never the values. The third channel writes 0x83 and its
            // mask at first, then just 0x03 while the mask stays the same.
            if (mask == lastMask[c]) {
                w.u8(c + 1);
            } else {
                w.u8((c + 1) | 0x80);
                w.u8(mask);
                lastMask[c] = mask;
            }
            if (mask & 1)
                w.u8(ItNote(cell.note));
            if (mask & 2)
                w.u8(cell.instrument);
            if (mask & 4)
                w.u8(std::min(cell.volume, 64));
            if (mask & 8) {
                w.u8(cmd.command);
                w.u8(cmd.param);
            }
        }
        // Zero ends the row, which is why channel numbers start at 1. An empty row is this single
        // byte.
        w.u8(0);
    }
    return w.take();
}

// Envelope values: volume 0..64 as is; panning and pitch/filter centred on 32 become -32..32.
void WriteEnvelope(ByteWriter& w, const Envelope& env, bool centred, int extraFlags) {
    if (env.points.size() > 25)
        throw std::invalid_argument("IT envelope has at most 25 points");
    int flags = 0;
    if (env.enabled()) {
        // extraFlags applies only to an enabled envelope; a disabled one keeps flags 0 even though
        // its points are still written.
        flags = 1 | (env.loopStart >= 0 ? 2 : 0) | (env.sustain >= 0 ? 4 : 0) | extraFlags;
    }
    w.u8(flags);
    w.u8(static_cast<int>(env.points.size()));
    w.u8(std::max(env.loopStart, 0));
    w.u8(std::max(env.loopEnd, 0));
    // Sustain loop start and end are the same point, so the envelope holds there until note-off.
    w.u8(std::max(env.sustain, 0));
    w.u8(std::max(env.sustain, 0));
    for (std::size_t i = 0; i < 25; ++i) {
        if (i < env.points.size()) {
            // Centred values become signed bytes: 0 turns into -32, stored as 0xE0, 32 into 0 and
            // 64 into 32.
            const int v = centred ? std::clamp(env.points[i].value - 32, -32, 32)
                                  : std::clamp(env.points[i].value, 0, 64);
            w.u8(v & 0xFF);
            w.u16(env.points[i].tick);
        } else {
            // Unused slots are filled so that an envelope takes 82 bytes whatever its point count.
            w.zeros(3);
        }
    }
    w.u8(0);
}

void WriteInstrument(ByteWriter& w, const Instrument& ins, int firstSample) {
    const std::size_t start = w.size();
    w.text("IMPI", 4);
    w.text("", 12);
    w.u8(0);
    w.u8(static_cast<int>(ins.nna));
    w.u8(static_cast<int>(ins.dct));
    w.u8(static_cast<int>(ins.dca));
    // IT counts fadeout in steps 32 times coarser: 1310 becomes 40.
    w.u16(std::clamp(ins.fadeout >> 5, 0, 256));
    w.u8(0);   // pitch-pan separation
    w.u8(60);  // pitch-pan centre
    w.u8(std::clamp(ins.globalVolume, 0, 128));
    w.u8(32 | 128);  // no instrument panning: the channel's stands
    w.u8(0);
    w.u8(0);
    w.u16(0x0214);
    w.u8(static_cast<int>(ins.samples.size()));
    w.u8(0);
    w.text(ins.name, 26);
    // The high bit marks the cutoff as set, so a cutoff of 0 differs from none: 100 is stored as
    // 0xE4, a negative value as 0.
    w.u8(ins.filterCutoff >= 0 ? 0x80 | std::min(ins.filterCutoff, 127) : 0);
    w.u8(ins.filterResonance >= 0 ? 0x80 | std::min(ins.filterResonance, 127) : 0);
    w.u8(0);
    w.u8(0);
    w.u16(0);
    for (int note = 0; note < 120; ++note) {
        // Without a key map every note plays the instrument's first sample; otherwise the map
        // needs an entry for each of the 120 notes.
        const int index = ins.keyMap.empty() ? 0 : ins.keyMap[note];
        w.u8(note);
        // Sample numbers in the file are one-based and global: firstSample 3 with index 1 gives 5.
        w.u8(firstSample + index + 1);
    }
    WriteEnvelope(w, ins.volumeEnvelope, false, 0);
    WriteEnvelope(w, ins.panningEnvelope, true, 0);
    WriteEnvelope(w, ins.filterEnvelope, true, 0x80);
    w.zeros(4);
    if (w.size() - start != kInstrumentSize)
        throw std::logic_error("IT instrument size");
}

void WriteSampleHeader(ByteWriter& w, const Sample& s, std::uint32_t dataOffset) {
    const std::size_t start = w.size();
    // An empty or reversed loop range counts as no loop, and its points are written as 0.
    const bool looped = s.loop != Loop::None && s.loopEnd > s.loopStart;
    w.text("IMPS", 4);
    w.text("", 12);
    w.u8(0);
    w.u8(64);
    int flags = s.data.empty() ? 0 : 1;
    if (s.sixteenBit)
        flags |= 2;
    if (looped)
        flags |= 0x10 | (s.loop == Loop::PingPong ? 0x40 : 0);
    w.u8(flags);
    w.u8(std::clamp(s.volume, 0, 64));
    w.text(s.name, 26);
    w.u8(1);   // signed samples
    w.u8(32);  // default pan unused
    // Length and loop points count sample values, not bytes, so 16-bit data needs no doubling.
    w.u32(static_cast<std::uint32_t>(s.data.size()));
    w.u32(static_cast<std::uint32_t>(looped ? s.loopStart : 0));
    w.u32(static_cast<std::uint32_t>(looped ? s.loopEnd : 0));
    w.u32(static_cast<std::uint32_t>(std::lround(MiddleCRate(s))));
    w.u32(0);
    w.u32(0);
    w.u32(dataOffset);
    w.zeros(4);
    if (w.size() - start != kSampleHeaderSize)
        throw std::logic_error("IT sample header size");
}

void WriteSampleData(ByteWriter& w, const Sample& s) {
    for (std::int16_t v : s.data) {
        if (s.sixteenBit) {
            w.u16(static_cast<std::uint16_t>(v));
        } else {
            // 8-bit samples keep the high byte of the 16-bit value: 0x1234 becomes 0x12.
            w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(v >> 8)));
        }
    }
}

}  // namespace

std::vector<std::uint8_t> WriteIt(const Module& m) {
    if (m.channels < 1 || m.channels > 64)
        throw std::invalid_argument("IT has 1..64 channels");
    // Pointers into m's instruments, valid because m stays unchanged throughout the call.
    std::vector<const Sample*> samples;
    std::vector<int> firstSample;
    for (const Instrument& ins : m.instruments) {
        firstSample.push_back(static_cast<int>(samples.size()));
        for (const Sample& s : ins.samples)
            samples.push_back(&s);
    }
    if (m.instruments.size() > 99 || samples.size() > 99 || m.patterns.size() > 200) {
        throw std::invalid_argument("IT instrument, sample or pattern count");
    }
    // The order list ends with the end marker, as Impulse Tracker itself saves it.
    std::vector<int> orders = m.orders;
    orders.push_back(255);
    // The end marker counts towards the limit, leaving room for 255 real orders.
    if (orders.size() > 256)
        throw std::invalid_argument("IT order count");

    const int insCount = static_cast<int>(m.instruments.size());
    const int smpCount = static_cast<int>(samples.size());
    const int patCount = static_cast<int>(m.patterns.size());
    // For example, 11 order bytes and 15 blocks give 192 + 11 + 60 = 263.
    const std::size_t tableEnd =
        kHeaderSize + orders.size() + 4u * (insCount + smpCount + patCount);

    ByteWriter w;
    w.text("IMPM", 4);
    w.text(m.title, 26);
    w.u16(0x1004);  // row highlights: beat 4, bar 16
    w.u16(static_cast<int>(orders.size()));
    w.u16(insCount);
    w.u16(smpCount);
    w.u16(patCount);
    w.u16(0x0214);
    w.u16(0x0214);
    w.u16(1 | 4 | 8);  // stereo, instruments, linear slides
    w.u16(0);
    w.u8(128);
    w.u8(std::clamp(m.mixVolume, 0, 128));
    w.u8(m.speed);
    w.u8(m.tempo);
    w.u8(128);
    w.u8(0);
    w.u16(0);
    w.u32(0);
    w.u32(0);
    for (int c = 0; c < 64; ++c) {
        if (c < m.channels) {
            // Channels without a panning entry sit in the centre, 32.
            w.u8(c < static_cast<int>(m.channelPanning.size()) ? m.channelPanning[c] : 32);
        } else {
            w.u8(32 | 128);  // channel off
        }
    }
    for (int c = 0; c < 64; ++c)
        w.u8(64);
    for (int o : orders)
        w.u8(o);

    const std::size_t offsetTable = w.size();
    w.zeros(4u * (insCount + smpCount + patCount));
    if (w.size() != tableEnd)
        throw std::logic_error("IT header layout");

    for (int i = 0; i < insCount; ++i) {
        w.patchU32(offsetTable + 4u * i, static_cast<std::uint32_t>(w.size()));
        WriteInstrument(w, m.instruments[i], firstSample[i]);
    }
    std::vector<std::size_t> sampleHeaderAt;
    for (int i = 0; i < smpCount; ++i) {
        w.patchU32(offsetTable + 4u * (insCount + i), static_cast<std::uint32_t>(w.size()));
        sampleHeaderAt.push_back(w.size());
        // The data offset is 0 for now, since the sample data comes after the patterns.
        WriteSampleHeader(w, *samples[i], 0);
    }
    for (int i = 0; i < patCount; ++i) {
        const Pattern& p = m.patterns[i];
        // Matching the module's channel count also keeps the channel index within the packer's 64
        // masks.
        if (p.channels != m.channels || p.rows < 1 || p.rows > 200) {
            throw std::invalid_argument("IT pattern shape");
        }
        w.patchU32(offsetTable + 4u * (insCount + smpCount + i),
                   static_cast<std::uint32_t>(w.size()));
        const std::vector<std::uint8_t> packed = PackItPattern(p);
        // The stored length covers the packed data only, not this 8-byte pattern header.
        w.u16(static_cast<int>(packed.size()));
        w.u16(p.rows);
        w.zeros(4);
        w.append(packed);
    }
    for (int i = 0; i < smpCount; ++i) {
        // 0x48 is the place of the data offset within a sample header: 72 bytes of fields precede
        // it.
        w.patchU32(sampleHeaderAt[i] + 0x48, static_cast<std::uint32_t>(w.size()));
        WriteSampleData(w, *samples[i]);
    }
    return w.take();
}

}  // namespace hollow::mod
