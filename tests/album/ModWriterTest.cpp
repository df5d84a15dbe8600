// The writer's files read back through libopenmpt: packed pattern cells survive, and samples
// (delta-coded 8/16-bit in XM, plain signed PCM in IT) sound at the pitch they were made for.

#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ItWriter.h"
#include "Module.h"
#include "XmWriter.h"

namespace {

using namespace hollow::mod;

Sample Sine(bool sixteenBit) {
    Sample s;
    s.name = "sine";
    s.rate = 22050;
    s.basePitch = 60;
    s.sixteenBit = sixteenBit;
    const double hz = 261.6255653;
    const int n = static_cast<int>(std::lround(22050 / hz * 50));  // about 50 cycles
    for (int i = 0; i < n; ++i) {
        s.data.push_back(
            static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * hz * i / 22050))));
    }
    // The 4214 frames last only about 0.19 s. Without the loop the note would end before the half
    // second that the pitch test renders.
    s.loop = Loop::Forward;
    s.loopEnd = n;
    return s;
}

// The smallest module both writers are given here: one instrument, two channels and one 32-row
// pattern played once. The pattern starts out empty, and each test fills in the cells it needs.
Module OneVoice(bool sixteenBit) {
    Module m;
    m.title = "test";
    m.channels = 2;
    m.channelPanning = {32, 32};
    Instrument ins;
    ins.name = "sine";
    ins.samples.push_back(Sine(sixteenBit));
    m.instruments.push_back(ins);
    m.patterns.emplace_back(32, 2);
    m.orders = {0};
    return m;
}

std::vector<std::uint8_t> Write(const Module& m, bool xm) {
    return xm ? WriteXm(m) : WriteIt(m);
}

// One cell to write, with the effect letter expected from each format, since the same effect has a
// different letter in XM and IT.
struct CellCase {
    int row;
    int channel;
    Cell cell;
    char xmEffect;  // as libopenmpt prints the effect column, '.' = none
    char itEffect;
};

// No two entries share a row and channel, so a position has at most one expected cell. The entries
// cover full cells, cells with a single field and empty rows between them, and the last one sits
// on the final row and channel, where a packing error that builds up would show.
const std::vector<CellCase> kCells = {
    {0, 0, {60, 1, 48, Fx::Vibrato, 0x43}, '4', 'H'},
    {1, 1, {72, 1, -1, Fx::VolumeSlide, 0x04}, 'A', 'D'},
    {2, 0, {62, 0, -1, Fx::TonePorta, 0x20}, '3', 'G'},
    {3, 1, {24, 1, 64, Fx::Vibrato, 0x11}, '4', 'H'},  // every field present
    {4, 0, {kNoteOff, 0, -1, Fx::None, 0}, '.', '.'},
    {5, 1, {kNoNote, 0, -1, Fx::Panning, 0x80}, '8', 'X'},
    {6, 0, {kNoNote, 0, 10, Fx::None, 0}, '.', '.'},
    {31, 1, {kNoNote, 0, -1, Fx::PositionJump, 0}, 'B', 'B'},
};

// The parameter picks the format: true writes XM, false writes IT.
class PatternRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(PatternRoundTrip, CellsReadBackAsWritten) {
    const bool xm = GetParam();
    Module m = OneVoice(true);
    for (const CellCase& c : kCells)
        m.patterns[0].at(c.row, c.channel) = c.cell;
    const std::vector<std::uint8_t> bytes = Write(m, xm);
    std::ostringstream log;
    openmpt::module mod(bytes, log);
    // The loader reports problems in the file through this log, so it has to stay empty even when
    // the module loads.
    EXPECT_EQ(log.str(), "");
    ASSERT_EQ(mod.get_num_patterns(), 1);
    ASSERT_EQ(mod.get_pattern_num_rows(0), 32);

    using openmpt::module;
    for (int row = 0; row < 32; ++row) {
        for (int ch = 0; ch < 2; ++ch) {
            const CellCase* expected = nullptr;
            for (const CellCase& c : kCells) {
                if (c.row == row && c.channel == ch)
                    expected = &c;
            }
            // Positions missing from the table are compared with a default cell, so data that
            // slipped into a neighbouring row or channel fails too.
            const Cell cell = expected ? expected->cell : Cell{};
            SCOPED_TRACE("row " + std::to_string(row) + " channel " + std::to_string(ch));
            const int note = mod.get_pattern_row_channel_command(0, row, ch, module::command_note);
            // libopenmpt counts notes from 1 and keeps 0 for no note and 255 for note-off, so a
            // written 60 must read back as 61.
            const int wantNote = cell.note == kNoNote    ? 0
                                 : cell.note == kNoteOff ? 255
                                                         : cell.note + 1;
            EXPECT_EQ(note, wantNote);
            EXPECT_EQ(mod.get_pattern_row_channel_command(0, row, ch, module::command_instrument),
                      cell.instrument);
            // A volume of -1 means the cell sets none. That can't be told from the volume number,
            // as 0 is a real volume, so the volume column's command is checked to be empty
            // instead.
            if (cell.volume >= 0) {
                EXPECT_EQ(mod.get_pattern_row_channel_command(0, row, ch, module::command_volume),
                          cell.volume);
            } else {
                EXPECT_EQ(
                    mod.get_pattern_row_channel_command(0, row, ch, module::command_volumeffect),
                    0);
            }
            const std::string effect =
                mod.format_pattern_row_channel_command(0, row, ch, module::command_effect);
            const char want = expected ? (xm ? expected->xmEffect : expected->itEffect) : '.';
            EXPECT_EQ(effect, std::string(1, want));
            // The parameter is compared only where there is an effect. The position jump keeps its
            // parameter of 0 under test this way.
            if (cell.fx != Fx::None) {
                EXPECT_EQ(
                    mod.get_pattern_row_channel_command(0, row, ch, module::command_parameter),
                    cell.param);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(XmAndIt, PatternRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Xm" : "It"; });

struct SampleCase {
    bool xm;
    bool sixteenBit;
};

class SampleRoundTrip : public ::testing::TestWithParam<SampleCase> {};

// A 261.6 Hz sine played at middle C must come out as a clean 261.6 Hz sine of the right size:
// wrong delta coding or tuning shows as another frequency or as noise.
TEST_P(SampleRoundTrip, MiddleCSoundsAtItsPitch) {
    const SampleCase c = GetParam();
    Module m = OneVoice(c.sixteenBit);
    // Note 60 is the sample's base pitch, so it should play at its own 22050 Hz rate and give the
    // sine's original frequency.
    m.patterns[0].at(0, 0) = Cell{60, 1, 64, Fx::None, 0};
    openmpt::module mod(Write(m, c.xm));
    // Length 8 selects libopenmpt's windowed sinc filter. Coarser interpolation from 22050 to
    // 48000 Hz would add steps of its own to the signal measured below.
    mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
    std::vector<float> pcm(24000);
    ASSERT_EQ(mod.read(48000, pcm.size(), pcm.data()), pcm.size());
    int rising = 0;
    float peak = 0;
    // Leaves out the first 0.1 s, where the note is still starting. Each upward crossing of zero
    // counts as one cycle, and the loop begins one past 4800 because it looks back a sample.
    for (std::size_t i = 4800 + 1; i < pcm.size(); ++i) {
        if (pcm[i - 1] < 0 && pcm[i] >= 0)
            ++rising;
        peak = std::max(peak, std::abs(pcm[i]));
    }
    // The loop looks at 19199 steps, about 0.4 s. At 261.6 Hz that holds 104 or 105 crossings,
    // which come out as 260.0 or 262.5 Hz, both within the tolerance of 3.
    const double seconds = (pcm.size() - 4801) / 48000.0;
    EXPECT_NEAR(rising / seconds, 261.6, 3.0);
    EXPECT_GT(peak, 0.05f);
    // A smooth sine has no sample-to-sample jumps near its peak size.
    float biggestStep = 0;
    for (std::size_t i = 4801; i < pcm.size(); ++i)
        biggestStep = std::max(biggestStep, std::abs(pcm[i] - pcm[i - 1]));
    // A sine of this pitch moves at most 2 * pi * 261.6 / 48000 of its peak per sample, about
    // 0.034, so a limit of 0.1 leaves room for resampling but not for clicks or noise.
    EXPECT_LT(biggestStep, peak * 0.1f);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndWidths, SampleRoundTrip,
                         ::testing::Values(SampleCase{true, false}, SampleCase{true, true},
                                           SampleCase{false, false}, SampleCase{false, true}),
                         [](const auto& info) {
                             return std::string(info.param.xm ? "Xm" : "It") +
                                    (info.param.sixteenBit ? "16" : "8");
                         });

// Each module goes one past a limit of its format: 33 channels where XM allows 32, and 201 rows
// where IT allows 200. The first pattern is rebuilt with 33 channels to agree with the module's
// own count.
TEST(ModWriter, RefusesWhatTheFormatCannotHold) {
    Module m = OneVoice(true);
    m.channels = 33;
    m.patterns[0] = Pattern(32, 33);
    EXPECT_THROW(WriteXm(m), std::invalid_argument);
    Module it = OneVoice(true);
    it.patterns[0] = Pattern(201, 2);
    EXPECT_THROW(WriteIt(it), std::invalid_argument);
}

}  // namespace
