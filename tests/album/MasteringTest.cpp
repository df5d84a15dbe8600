// Mastering sets a module's level from its own render: quiet ones are turned up and loud ones
// down into the same narrow band under full scale, and what a format cannot make louder is left
// as composed rather than distorted.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ItWriter.h"
#include "Mastering.h"
#include "Module.h"
#include "XmWriter.h"

namespace {

using namespace hollow::mod;

// `voices` channels play the same sine in unison, so the mix peaks at exactly their sum.
Module Unison(int voices, int volume) {
    Sample s;
    s.name = "sine";
    s.rate = 22050;
    s.basePitch = 60;
    const int n = static_cast<int>(std::lround(22050 / 261.6255653 * 50));
    for (int i = 0; i < n; ++i) {
        s.data.push_back(
            static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 50 * i / n))));
    }
    s.loop = Loop::Forward;
    s.loopEnd = n;
    Module m;
    m.title = "unison";
    m.channels = voices;
    m.channelPanning.assign(voices, 32);
    Instrument ins;
    ins.name = "sine";
    ins.samples.push_back(s);
    m.instruments.push_back(ins);
    m.patterns.emplace_back(32, voices);
    for (int ch = 0; ch < voices; ++ch)
        m.patterns[0].at(0, ch) = Cell{60, 1, volume, Fx::None, 0};
    m.orders = {0};
    return m;
}

struct LevelCase {
    Format format;
    int voices;
    int volume;
    bool louder;  // the composed module is under the band
    const char* name;
};

class MasteringLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MasteringLevels, LandsJustUnderFullScale) {
    const LevelCase c = GetParam();
    const Module composed = Unison(c.voices, c.volume);
    const Mastered mastered = Master(c.format, composed);
    EXPECT_GE(mastered.loudness.peak, kMasterFloor);
    EXPECT_LE(mastered.loudness.peak, kMasterCeiling);
    EXPECT_EQ(mastered.gain > 1, c.louder) << mastered.gain;
    // The reported figures are those of the bytes handed back.
    EXPECT_DOUBLE_EQ(Measure(mastered.bytes).peak, mastered.loudness.peak);
}

INSTANTIATE_TEST_SUITE_P(QuietAndLoud, MasteringLevels,
                         ::testing::Values(LevelCase{Format::Xm, 16, 32, true, "XmQuiet"},
                                           LevelCase{Format::Xm, 16, 64, false, "XmClipping"},
                                           LevelCase{Format::It, 8, 64, true, "ItQuiet"},
                                           LevelCase{Format::It, 16, 64, false, "ItClipping"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mastering, LeavesAnXmAtFullVolumeAsComposed) {
    // Every note is at volume 64 already: XM has nothing left to turn up.
    const Module composed = Unison(2, 64);
    const Mastered mastered = Master(Format::Xm, composed);
    EXPECT_EQ(mastered.gain, 1.0);
    EXPECT_EQ(mastered.bytes, WriteXm(composed));
    EXPECT_LT(mastered.loudness.peak, kMasterFloor);
}

}  // namespace
