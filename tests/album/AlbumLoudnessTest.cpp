// Every song as the player renders it is mastered: its loudest moment comes close to full scale
// without passing it, and its opening is loud enough, low end included, for the meters to move.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "OutputRate.h"
#include "RenderSettings.h"
#include "TrackCatalogue.h"

namespace {

constexpr int kWindow = hollow::kOutputRate / 50;  // 20 ms, what one level reading looks back over
constexpr int kOpeningWindows = 20 * 50;
constexpr int kFftSize = 256;

struct Render {
    std::vector<float> stereo;  // interleaved
    std::size_t frames() const { return stereo.size() / 2; }
};

// As the player renders it: its output rate, stereo float, its render settings.
Render RenderSong(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::ostringstream log;
    openmpt::module module(bytes, log);
    hollow::ApplyPlayerSettings(module);
    Render r;
    std::vector<float> block(2 * 4096);
    while (const std::size_t frames =
               module.read_interleaved_stereo(hollow::kOutputRate, 4096, block.data())) {
        r.stereo.insert(r.stereo.end(), block.begin(), block.begin() + 2 * frames);
    }
    return r;
}

// The two level meters' readings for the 20 ms ending at `end`, averaged.
double MeterReading(const Render& r, std::size_t end) {
    double peak[2] = {0, 0};
    for (std::size_t i = 2 * (end - kWindow); i < 2 * end; ++i)
        peak[i % 2] = std::max(peak[i % 2], static_cast<double>(std::abs(r.stereo[i])));
    return (peak[0] + peak[1]) / 2;
}

// The spectrum's value for bin k of the 256 frames ending at `end`: Hann-windowed mono mix,
// magnitude scaled by 2/N, times 100.
double SpectrumValue(const Render& r, std::size_t end, int k) {
    std::complex<double> sum = 0;
    const std::size_t start = end - kFftSize;
    for (int n = 0; n < kFftSize; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * n / (kFftSize - 1));
        const double mono = 0.5 * (r.stereo[2 * (start + n)] + r.stereo[2 * (start + n) + 1]);
        sum += hann * mono * std::polar(1.0, -2 * M_PI * k * n / kFftSize);
    }
    return 100 * std::abs(sum) * 2 / kFftSize;
}

class AlbumLoudness : public ::testing::TestWithParam<int> {};

TEST_P(AlbumLoudness, PeaksJustUnderFullScaleAndOpensAudibly) {
    const hollow::TrackEntry& row = hollow::kTracks[GetParam()];
    const Render r = RenderSong(std::string(HOLLOW_ALBUM_DIR) + "/" + row.fileName);
    ASSERT_GT(r.frames(), std::size_t(kOpeningWindows) * kWindow) << row.fileName;

    double peak = 0;
    for (float x : r.stereo)
        peak = std::max(peak, static_cast<double>(std::abs(x)));

    // Over the first 20 s: the meters' mean reading, and how many readings find the kick or bass
    // in the three lowest spectrum columns (0..520 Hz) at a value of 10 or more.
    double levelSum = 0;
    int lowEndReadings = 0;
    for (int w = 1; w <= kOpeningWindows; ++w) {
        const std::size_t end = std::size_t(w) * kWindow;
        levelSum += MeterReading(r, end);
        double low = 0;
        for (int k = 0; k < 3; ++k)
            low = std::max(low, SpectrumValue(r, end, k));
        lowEndReadings += low >= 10 ? 1 : 0;
    }
    const double openingLevel = levelSum / kOpeningWindows;
    const double lowEndShare = double(lowEndReadings) / kOpeningWindows;
    std::printf("%-10s peak %.3f  opening level %.3f  low end in %.0f%% of readings\n",
                row.fileName, peak, openingLevel, 100 * lowEndShare);

    // Clipping is never acceptable; below 0.85 the album sounds quieter than any mastered disk.
    EXPECT_LE(peak, 1.0) << row.fileName;
    EXPECT_GE(peak, 0.85) << row.fileName;
    // A reading of 25 lights 8 of the meter's 32 segments: a quarter of the meter on average
    // while the music is still quiet, with the beats reaching much higher. Unmastered, most
    // songs opened at about 10, where the meters flickered at one or two segments.
    EXPECT_GE(openingLevel, 0.25) << row.fileName;
    // Kick or bass in at least one reading in seven: with beats 0.5..0.7 s apart and a low note
    // sounding for 0.1 s or more, that is every beat; an opening without them stays near 0.
    EXPECT_GE(lowEndShare, 1.0 / 7) << row.fileName;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, AlbumLoudness, ::testing::Range(0, hollow::kTrackCount));

}  // namespace
