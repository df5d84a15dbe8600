#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ModuleFile.h"
#include "MusicMixer.h"
#include "OutputRate.h"
#include "TestSongs.h"

namespace hollow {
namespace {

// The mixer driven directly, period by period, as SDL's callback would.
class MusicMixerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { songs_ = new testing::TestSongs(testing::MakeScratchFolder()); }
    static void TearDownTestSuite() { delete songs_; }

    struct Loaded {
        std::unique_ptr<openmpt::module> module;
        Voice voice;
    };
    std::unique_ptr<Loaded> Load(const std::string& file) {
        auto loaded = std::make_unique<Loaded>();
        std::string reason;
        loaded->module = LoadModuleFile(file, &reason);
        loaded->voice.module = loaded->module.get();
        return loaded;
    }
    std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        mixer_.Render(out.data(), frames);
        return out;
    }
    static float Peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
        float peak = 0.0f;
        for (std::size_t i = from; i < to; ++i) {
            peak = std::max(peak, std::fabs(x[i]));
        }
        return peak;
    }

    static testing::TestSongs* songs_;
    MusicMixer mixer_{kOutputRate};
};

testing::TestSongs* MusicMixerTest::songs_ = nullptr;

TEST_F(MusicMixerTest, StoppingFadesTheSongOutInsteadOfCuttingIt) {
    auto sine = Load(songs_->sine);
    mixer_.Start(&sine->voice);
    const std::vector<float> before = Render(4096);
    const float level = Peak(before, 4096, 8192);
    ASSERT_GT(level, 0.1f);

    mixer_.Stop(&sine->voice);
    EXPECT_TRUE(mixer_.Uses(&sine->voice)) << "still read while it fades";
    const std::vector<float> after = Render(1024);
    // The first frames still sound, each stretch quieter than the last, and silence follows.
    EXPECT_GT(Peak(after, 0, 64), 0.5f * level);
    float previous = level;
    for (int stretch = 0; stretch < MusicMixer::kFadeFrames / 32; ++stretch) {
        const float peak = Peak(after, static_cast<std::size_t>(stretch * 64),
                                static_cast<std::size_t>(stretch * 64 + 64));
        EXPECT_LE(peak, previous + 1e-6f) << "stretch " << stretch;
        previous = peak;
    }
    EXPECT_EQ(Peak(after, 2 * MusicMixer::kFadeFrames, after.size()), 0.0f);
    EXPECT_FALSE(mixer_.Uses(&sine->voice));
    EXPECT_TRUE(mixer_.Silent());
}

TEST_F(MusicMixerTest, ANewSongStartsRightAfterTheOldOneHasFaded) {
    auto sine = Load(songs_->sine);
    auto counting = Load(songs_->counting);
    mixer_.Start(&sine->voice);
    Render(2048);
    mixer_.Start(&counting->voice);
    Render(1024);
    const std::int64_t first = counting->voice.firstFrame.load();
    EXPECT_EQ(first, 2048 + MusicMixer::kFadeFrames);
    EXPECT_FALSE(mixer_.Uses(&sine->voice));
    EXPECT_TRUE(mixer_.Uses(&counting->voice));
}

TEST_F(MusicMixerTest, MarksTheEndAndTagsFramesWithTheirOrder) {
    auto counting = Load(songs_->counting);
    const std::int64_t length =
        static_cast<std::int64_t>(testing::RenderOffline(songs_->counting).size() / 2);
    mixer_.Start(&counting->voice);
    // Far less than the ring holds, so every frame can still be looked at afterwards.
    while (mixer_.Ring().Written() < length + 4096) {
        Render(1024);
    }
    EXPECT_EQ(counting->voice.firstFrame.load(), 0);
    EXPECT_EQ(counting->voice.endFrame.load(), length);
    EXPECT_EQ(counting->voice.lastOrder.load(), 3);
    EXPECT_TRUE(mixer_.Silent());
    // Order n of this song starts 160 ms (7056 frames) in; chunks tag within 128 frames.
    for (int order = 0; order < 4; ++order) {
        std::uint16_t tag = 99;
        ASSERT_TRUE(mixer_.Ring().OrderAt(order * 7056 + 3000, &tag));
        EXPECT_EQ(tag, order);
    }
    std::uint16_t tag = 99;
    ASSERT_TRUE(mixer_.Ring().OrderAt(length + 100, &tag));
    EXPECT_EQ(tag, 3) << "after the end frames keep the last order, not libopenmpt's 0";
}

}  // namespace
}  // namespace hollow
