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

TEST_F(MusicMixerTest, ANewSongStartsUnderTheOldOnesFade) {
    auto sine = Load(songs_->sine);
    auto counting = Load(songs_->counting);
    mixer_.Start(&sine->voice);
    const std::vector<float> alone = Render(2048);
    mixer_.Start(&counting->voice);
    const std::vector<float> change = Render(1024);
    EXPECT_EQ(counting->voice.firstFrame.load(), 2048) << "no frame waits for the fade";
    EXPECT_FALSE(mixer_.Uses(&sine->voice));
    EXPECT_TRUE(mixer_.Uses(&counting->voice));
    // The sine is still there, fading, in the first frames of the new song.
    const std::vector<float> counted = testing::RenderOffline(songs_->counting);
    float residue = 0.0f;
    for (std::size_t i = 0; i < 64; ++i) {
        residue = std::max(residue, std::fabs(change[i] - counted[i]));
    }
    EXPECT_GT(residue, 0.3f * Peak(alone, 2048, 4096));
    for (std::size_t i = 2 * MusicMixer::kFadeFrames; i < change.size(); ++i) {
        ASSERT_FLOAT_EQ(change[i], counted[i]) << "the new song alone after the fade, at " << i;
    }
}

// The player frees the old song, loads the next and starts it. However long the load takes, the
// old song fills every period until the new one starts under its fade.
TEST_F(MusicMixerTest, ASongChangeLeavesNoSilenceWhileTheNextSongLoads) {
    constexpr int kPeriod = 1024;
    constexpr int kHold = 4 * kPeriod;
    const struct {
        const char* name;
        int periodsLoading;  // periods rendered between the free and the start
    } cases[] = {{"between two periods", 0}, {"over one period", 1}, {"over three", 3}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        MusicMixer mixer(kOutputRate);
        auto sine = Load(songs_->sine);
        auto counting = Load(songs_->counting);
        std::vector<float> out(kPeriod * 2);
        mixer.Start(&sine->voice);
        mixer.Render(out.data(), kPeriod);
        mixer.Render(out.data(), kPeriod);
        const float level = Peak(out, 0, out.size());
        ASSERT_GT(level, 0.1f);

        mixer.Release(&sine->voice, kHold);
        for (int period = 0; period < one.periodsLoading; ++period) {
            mixer.Render(out.data(), kPeriod);
            for (std::size_t chunk = 0; chunk < out.size(); chunk += 128) {
                ASSERT_GT(Peak(out, chunk, chunk + 128), 0.5f * level)
                    << "silence in period " << period << " at " << chunk;
            }
        }
        const std::int64_t changeFrame = mixer.Ring().Written();
        mixer.Start(&counting->voice);
        mixer.Render(out.data(), kPeriod);
        EXPECT_EQ(counting->voice.firstFrame.load(), changeFrame);
        EXPECT_GT(Peak(out, 0, 64), 0.5f * level) << "the fade begins where the hold ended";
        EXPECT_FALSE(mixer.Uses(&sine->voice)) << "faded within the period";
    }
}

// An output with a deep queue rewrites it when the song changes: the mixer takes back the frames
// not heard yet, the new song starts again from its beginning at the first of them, and what
// sounded there fades under it. Without a change there is nothing to take back.
TEST_F(MusicMixerTest, ATakeBackStartsTheNewSongWhereTheQueueIsRewritten) {
    auto sine = Load(songs_->sine);
    auto counting = Load(songs_->counting);
    mixer_.Start(&sine->voice);
    const std::vector<float> queued = Render(8192);
    EXPECT_EQ(mixer_.TakeBack(4096), 0) << "the song playing was queued already";
    EXPECT_EQ(mixer_.Ring().Written(), 8192);

    mixer_.Start(&counting->voice);
    Render(2048);  // queued behind the sine before the output rewrites
    EXPECT_EQ(mixer_.TakeBack(4096), 4096);
    EXPECT_EQ(mixer_.Ring().Written(), 6144);
    EXPECT_FALSE(mixer_.Uses(&sine->voice)) << "its fade comes from what was rendered";
    const std::vector<float> change = Render(2048);
    EXPECT_EQ(counting->voice.firstFrame.load(), 6144) << "the new song starts where taken back";
    const std::vector<float> counted = testing::RenderOffline(songs_->counting);
    // The sine as it was queued at 6144, fading, over the new song's own start. The song sought
    // back to its start after it had played renders as a fresh one to within -60 dB (libopenmpt
    // keeps a little of its mixing state across a seek).
    constexpr float kSeekResidue = 1e-3f;
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(change[i], counted[i] + queued[6144 * 2 + i] * (1.0f - (i / 2 + 1.0f) / 256),
                    kSeekResidue)
            << "at " << i;
    }
    for (std::size_t i = 2 * MusicMixer::kFadeFrames; i < change.size(); ++i) {
        ASSERT_NEAR(change[i], counted[i], kSeekResidue)
            << "the new song alone after the fade, at " << i;
    }
    // Stopped while playing from the rewrite on: the stop is taken back to the point heard too.
    mixer_.Stop(&counting->voice);
    Render(1024);
    EXPECT_EQ(mixer_.TakeBack(1024), 1024);
    EXPECT_FALSE(mixer_.Silent()) << "the fade from the point heard is still to come";
    const std::vector<float> faded = Render(1024);
    EXPECT_EQ(Peak(faded, 2 * MusicMixer::kFadeFrames, faded.size()), 0.0f);
    EXPECT_TRUE(mixer_.Silent());
}

TEST_F(MusicMixerTest, AReleasedSongFadesAloneWhenNoSuccessorComes) {
    constexpr int kHold = 2048;
    const struct {
        const char* name;
        bool loadFails;  // told at once, or left to the hold's end
        int fadeFrom;    // frame after the release where the fade begins
    } cases[] = {{"the load failed", true, 0}, {"nothing came within the hold", false, kHold}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        MusicMixer mixer(kOutputRate);
        auto sine = Load(songs_->sine);
        std::vector<float> out(8192 * 2);
        mixer.Start(&sine->voice);
        mixer.Render(out.data(), 2048);
        const float level = Peak(out, 2048, 4096);
        mixer.Release(&sine->voice, kHold);
        if (one.loadFails) {
            mixer.StopReleased();
        }
        mixer.Render(out.data(), 8192);
        const auto at = [](int frame) { return static_cast<std::size_t>(frame) * 2; };
        for (int chunk = 0; chunk < one.fadeFrom; chunk += 128) {
            ASSERT_GT(Peak(out, at(chunk), at(chunk + 128)), 0.5f * level) << "held, at " << chunk;
        }
        EXPECT_GT(Peak(out, at(one.fadeFrom), at(one.fadeFrom + 32)), 0.5f * level)
            << "faded, not cut";
        EXPECT_EQ(Peak(out, at(one.fadeFrom + MusicMixer::kFadeFrames), out.size()), 0.0f);
        EXPECT_FALSE(mixer.Uses(&sine->voice));
        EXPECT_TRUE(mixer.Silent());
    }
}

// A freed song is let go of: what it still plays is rendered at once and its module destroyed,
// before its successor loads. It must sound, and tag the ring, as its module would have, whatever
// follows: a successor at once or later, none within the hold, a failed load, periods that do not
// split into whole chunks, or a free that comes while it is already fading under its successor.
TEST_F(MusicMixerTest, ASongLetGoOfSoundsAsItsModuleWould) {
    constexpr int kHold = 4096;
    enum class Then { Successor, Nothing, LoadFails };
    const struct Case {
        const char* name;
        int period;
        int periodsLoading;  // rendered between the free and what follows
        Then then;
        bool fadingWhenFreed;
    } cases[] = {
        {"a successor at once", 1024, 0, Then::Successor, false},
        {"a successor three periods later", 1024, 3, Then::Successor, false},
        {"periods of odd length", 441, 2, Then::Successor, false},
        {"nothing within the hold", 1024, 0, Then::Nothing, false},
        // Its chunks end 127 frames past the hold: the most a released song may still play.
        {"nothing within the hold, periods of odd length", 455, 0, Then::Nothing, false},
        {"the load fails", 1024, 1, Then::LoadFails, false},
        {"freed while fading", 1024, 0, Then::Successor, true},
    };
    struct Heard {
        std::vector<float> sound;
        std::vector<std::uint16_t> tags;
    };
    const auto play = [this](const Case& one, bool letGo) {
        MusicMixer mixer(kOutputRate);
        auto old = Load(songs_->pulses);
        auto next = Load(songs_->counting);
        Heard heard;
        const auto render = [&](int frames) {
            std::vector<float> out(static_cast<std::size_t>(frames) * 2);
            mixer.Render(out.data(), frames);
            heard.sound.insert(heard.sound.end(), out.begin(), out.end());
        };
        mixer.Start(&old->voice);
        for (int period = 0; period < 3; ++period) {
            render(one.period);
        }
        if (one.fadingWhenFreed) {
            mixer.Start(&next->voice);
            render(100);
        }
        mixer.Release(&old->voice, kHold);
        if (letGo) {
            EXPECT_TRUE(mixer.Detach(&old->voice));
            old->module.reset();
        }
        for (int period = 0; period < one.periodsLoading; ++period) {
            render(one.period);
        }
        if (one.then == Then::LoadFails) {
            mixer.StopReleased();
        } else if (one.then == Then::Successor && !one.fadingWhenFreed) {
            mixer.Start(&next->voice);
        }
        while (mixer.Ring().Written() < 3 * one.period + kHold + 4096) {
            render(one.period);
        }
        EXPECT_FALSE(mixer.Uses(&old->voice));
        for (std::int64_t frame = 0; frame < mixer.Ring().Written(); ++frame) {
            std::uint16_t tag = 0;
            EXPECT_TRUE(mixer.Ring().OrderAt(frame, &tag));
            heard.tags.push_back(tag);
        }
        return heard;
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const Heard kept = play(one, false);
        const Heard letGo = play(one, true);
        ASSERT_EQ(letGo.sound.size(), kept.sound.size());
        ASSERT_GT(Peak(kept.sound, 0, kept.sound.size()), 0.1f);
        // Rendered in other pieces, libopenmpt's float output may differ in its last bits.
        for (std::size_t i = 0; i < kept.sound.size(); ++i) {
            ASSERT_NEAR(letGo.sound[i], kept.sound[i], 1e-5f) << "at sample " << i;
        }
        EXPECT_EQ(letGo.tags, kept.tags);
    }
}

TEST_F(MusicMixerTest, OnlyASongWithAnEndInSightIsLetGoOf) {
    auto sine = Load(songs_->sine);
    mixer_.Start(&sine->voice);
    Render(1024);
    EXPECT_FALSE(mixer_.Detach(&sine->voice)) << "playing, not released: no end in sight";
    EXPECT_EQ(sine->voice.module, sine->module.get());
    EXPECT_GT(Peak(Render(1024), 0, 2048), 0.1f);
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
