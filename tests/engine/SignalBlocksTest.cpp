/*
 * Checks three signal blocks against inputs whose results can be worked out by hand: 256 samples
 * turned into 128 magnitudes, a stretch of interleaved stereo turned into one packed peak word,
 * and a ring that hands back recent frames by their absolute number. Each test builds its own
 * objects, so none depends on another having run. The ring tests append first and then read on
 * both sides of what the ring still holds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "FrameRing.h"
#include "LevelMeter.h"
#include "Spectrum256.h"

namespace hollow {
namespace {

// `bin` counts cycles per 256 samples: bin 8 repeats every 32 samples. A whole number fits whole
// cycles into the block, which the narrow tolerances below rely on.
std::array<float, 256> Sine(double bin, double amplitude) {
    std::array<float, 256> samples{};
    for (std::size_t n = 0; n < samples.size(); ++n) {
        samples[n] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(n) / 256.0));
    }
    return samples;
}

TEST(Spectrum256, FullScaleSineOnABinCentreReadsHalfThere) {
    Spectrum256 spectrum;
    for (const int bin : {1, 8, 40, 127}) {
        std::array<float, 128> bins{};
        // The temporary array lives until the call returns; a pointer kept from it would dangle.
        spectrum.Magnitudes(Sine(bin, 1.0).data(), bins.data());
        EXPECT_NEAR(bins[static_cast<std::size_t>(bin)], 0.5f, 1e-5f) << "bin " << bin;
        // The Hann window spreads a centred sine onto its neighbours at half height (at bin 0
        // the mirror image cancels it).
        const int neighbour = bin == 1 ? 2 : bin - 1;
        // For bin 127 this reads 126, as 128 would lie past the array.
        EXPECT_NEAR(bins[static_cast<std::size_t>(neighbour)], 0.25f, 1e-5f);
        for (int k = 0; k < 128; ++k) {
            if (std::abs(k - bin) > 1) {
                EXPECT_LT(bins[static_cast<std::size_t>(k)], 1e-5f) << "bin " << bin << " k " << k;
            }
        }
    }
}

TEST(Spectrum256, ScalesWithAmplitudeAndReadsSilenceAsZero) {
    Spectrum256 spectrum;
    std::array<float, 128> bins{};
    spectrum.Magnitudes(Sine(3, 0.2).data(), bins.data());
    EXPECT_NEAR(bins[3], 0.1f, 1e-5f);
    std::array<float, 256> silence{};
    spectrum.Magnitudes(silence.data(), bins.data());
    for (const float bin : bins) {
        EXPECT_EQ(bin, 0.0f);
    }
}

TEST(PeakLevelWord, ScalesPeaksToHundredPerSide) {
    struct Case {
        float left, right;
        // Left is in the low 16 bits and right in the high 16, each in hundredths of full scale.
        std::uint32_t word;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},
        {1.0f, 1.0f, 100 | (100u << 16)},
        {-0.5f, 0.25f, 50 | (25u << 16)},           // the sign does not matter
        {0.004f, 0.006f, 0 | (1u << 16)},           // rounds to nearest
        {1.37f, 0.0f, 137},                         // louder than full scale shows as such
        {700.0f, 1000.0f, 65535 | (65535u << 16)},  // but stays inside its 16 bits
        {std::numeric_limits<float>::quiet_NaN(), 0.3f, 30u << 16},
    };
    for (const Case& c : cases) {
        // The peaks sit in the middle of three frames, with quieter samples around them. In the
        // NaN case the left side holds NaN, NaN and 0, so it reads 0 while the right still reads
        // 30.
        const float frames[] = {0.1f * c.left, 0.0f, c.left, c.right, 0.0f, 0.1f * c.right};
        EXPECT_EQ(PeakLevelWord(frames, 3), c.word) << c.left << " " << c.right;
    }
}

// The peak is found wherever it lies in a stretch of any length (the frames are scanned several
// at a time, with a remainder), and a NaN anywhere is passed over.
TEST(PeakLevelWord, FindsThePeakAtEveryPlaceInStretchesOfAnyLength) {
    for (const int frames : {1, 3, 4, 5, 7, 8, 882}) {
        for (int at = 0; at < frames; ++at) {
            std::vector<float> stereo(static_cast<std::size_t>(2 * frames), 0.1f);
            stereo[static_cast<std::size_t>(2 * at)] = -0.8f;
            // The right peak mirrors the left: of 4 frames with `at` 3, left peaks in frame 3 and
            // right in frame 0, while the NaN wraps round to frame 0's left sample.
            stereo[static_cast<std::size_t>(2 * (frames - 1 - at) + 1)] = 0.6f;
            stereo[static_cast<std::size_t>(2 * ((at + 1) % frames))] =
                std::numeric_limits<float>::quiet_NaN();
            // With a single frame the NaN lands on the left peak itself and replaces it, so only
            // the right's 60 remains.
            const std::uint32_t want = frames == 1 ? 60u << 16 : 80 | (60u << 16);
            ASSERT_EQ(PeakLevelWord(stereo.data(), frames), want)
                << frames << " frames, peak at " << at;
        }
    }
}

TEST(FrameRing, GivesBackFramesAndOrdersByFrameNumber) {
    FrameRing ring;
    std::vector<float> block(2 * 1000);
    for (int block_index = 0; block_index < 3; ++block_index) {
        for (int i = 0; i < 1000; ++i) {
            // Each frame carries its own number on the left and its negative on the right, so a
            // misplaced read shows at once. The blocks are tagged with orders 4, 5 and 6.
            block[static_cast<std::size_t>(2 * i)] = static_cast<float>(block_index * 1000 + i);
            block[static_cast<std::size_t>(2 * i + 1)] =
                -static_cast<float>(block_index * 1000 + i);
        }
        ring.Append(block.data(), 1000, static_cast<std::uint16_t>(block_index + 4));
    }
    EXPECT_EQ(ring.Written(), 3000);
    std::array<float, 2 * 4> got{};
    // Frames 1998 to 2001 straddle the second and third blocks; the last value is the right side
    // of 2001.
    ASSERT_TRUE(ring.Read(1998, 4, got.data()));
    EXPECT_EQ(got[0], 1998.0f);
    EXPECT_EQ(got[7], -2001.0f);
    std::uint16_t order = 0;
    ASSERT_TRUE(ring.OrderAt(1999, &order));
    EXPECT_EQ(order, 5);
    ASSERT_TRUE(ring.OrderAt(2000, &order));
    EXPECT_EQ(order, 6);
    // Before the first frame there was silence; after the last there is nothing yet.
    ASSERT_TRUE(ring.Read(-2, 4, got.data()));
    // The read covers frames -2 to 1, so index 4 is frame 0, whose own value is 0, and index 6 is
    // frame 1.
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[4], 0.0f);
    EXPECT_EQ(got[6], 1.0f);
    // Frame 2999 exists but 3000 does not; a stretch that is only partly there is refused whole.
    EXPECT_FALSE(ring.Read(2999, 2, got.data()));
    EXPECT_FALSE(ring.OrderAt(3000, &order));
}

TEST(FrameRing, RefusesFramesThatHaveBeenOverwritten) {
    FrameRing ring;
    std::vector<float> block(2 * 4096, 0.5f);
    for (int i = 0; i < 20; ++i) {
        // This makes 81,920 frames. The total must exceed the capacity by at least 16, or the
        // first read below would start before frame 0, where silence is given instead of a
        // refusal.
        ring.Append(block.data(), 4096, 0);
    }
    std::array<float, 2 * 16> got{};
    const std::int64_t written = ring.Written();
    // These 16 frames end just before the oldest one that the capacity leaves room for.
    EXPECT_FALSE(ring.Read(written - FrameRing::kCapacityFrames - 16, 16, got.data()));
    EXPECT_TRUE(ring.Read(written - 4096, 16, got.data()));
    EXPECT_EQ(got[0], 0.5f);
}

}  // namespace
}  // namespace hollow
