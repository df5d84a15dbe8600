#pragma once

// A tracker module held independently of the file format it is written to: the XM and IT writers
// both read this, so a song is composed once and can be saved as either.

#include <cstdint>
#include <string>
#include <vector>

namespace hollow::mod {

// Pitches count semitones with 60 = middle C (Impulse Tracker's C-5); XM shifts them by 11.
inline constexpr int kNoNote = -1;
inline constexpr int kNoteOff = 200;
inline constexpr int kNoteCut = 201;
inline constexpr int kLowestPitch = 12;
inline constexpr int kHighestPitch = 107;

enum class Fx : std::uint8_t {
    None,
    Arpeggio,  // x, y semitones
    PortaUp,
    PortaDown,
    TonePorta,    // speed
    Vibrato,      // speed << 4 | depth
    VolumeSlide,  // up << 4 | down, one nibble only
    Panning,      // 0..255
    SampleOffset,
    PositionJump,  // order index
    PatternBreak,  // row (decimal for XM is handled by the writer)
    Speed,         // ticks per row
    Tempo,         // beats per minute (32..255)
    GlobalVolume,  // 0..64
    NoteCut,       // tick
    NoteDelay,     // tick
    Retrigger,     // volume change << 4 | interval
    FilterCutoff,  // 0..127, honoured by IT only
};

struct Cell {
    int note = kNoNote;
    int instrument = 0;  // 1-based, 0 = none
    int volume = -1;     // 0..64, -1 = none
    Fx fx = Fx::None;
    int param = 0;

    bool empty() const {
        return note == kNoNote && instrument == 0 && volume < 0 && fx == Fx::None;
    }
    bool operator==(const Cell&) const = default;
};

struct Pattern {
    int rows = 64;
    int channels = 0;
    std::vector<Cell> cells;  // row-major

    Pattern() = default;
    Pattern(int rowCount, int channelCount)
        : rows(rowCount), channels(channelCount), cells(std::size_t(rowCount) * channelCount) {}
    Cell& at(int row, int channel) { return cells[std::size_t(row) * channels + channel]; }
    const Cell& at(int row, int channel) const {
        return cells[std::size_t(row) * channels + channel];
    }
    bool operator==(const Pattern&) const = default;
};

struct EnvelopePoint {
    int tick;
    int value;  // 0..64; for panning and pitch/filter 32 is the middle
};

struct Envelope {
    std::vector<EnvelopePoint> points;  // empty = off
    int sustain = -1;                   // point index held until note-off
    int loopStart = -1;
    int loopEnd = -1;
    bool enabled() const { return !points.empty(); }
};

enum class Loop : std::uint8_t { None, Forward, PingPong };

struct Sample {
    std::string name;
    std::vector<std::int16_t> data;
    bool sixteenBit = true;  // false: stored with 8 bits (the low byte is dropped)
    double rate = 22050.0;   // frames per second at which the recording sounds at basePitch
    int basePitch = 60;
    Loop loop = Loop::None;
    int loopStart = 0;
    int loopEnd = 0;  // exclusive
    int volume = 64;
    int panning = 128;  // 0..255, XM only (IT uses channel panning)
};

enum class NewNoteAction : std::uint8_t { Cut, Continue, NoteOff, NoteFade };
enum class DuplicateCheck : std::uint8_t { Off, Note, Sample, Instrument };
enum class DuplicateAction : std::uint8_t { Cut, NoteOff, NoteFade };

struct AutoVibrato {
    int type = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
    int sweep = 0;
    int depth = 0;
    int rate = 0;
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;  // usually one; keyMap picks among several
    std::vector<int> keyMap;      // per pitch 0..119 the sample index; empty = sample 0 everywhere
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    Envelope filterEnvelope;  // IT only: the pitch envelope used as a filter envelope
    int fadeout = 0;          // XM units: the volume drops by fadeout/65536 per tick after release
    AutoVibrato vibrato;      // XM only
    NewNoteAction nna = NewNoteAction::Cut;  // IT only
    DuplicateCheck dct = DuplicateCheck::Off;
    DuplicateAction dca = DuplicateAction::Cut;
    int filterCutoff = -1;     // IT only, 0..127, -1 = unused
    int filterResonance = -1;  // IT only, 0..127
    int globalVolume = 128;    // IT only, 0..128
};

struct Module {
    std::string title;
    int channels = 4;
    int speed = 6;
    int tempo = 125;
    int restart = 0;
    std::vector<int> channelPanning;  // 0..64 per channel (IT header)
    std::vector<int> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    int mixVolume = 48;  // IT only
};

}  // namespace hollow::mod
