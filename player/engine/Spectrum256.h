#pragma once

#include <array>
#include <complex>

namespace hollow {

// Magnitude spectrum of 256 mono samples under a Hann window, scaled so that a full-scale sine
// centred on a bin reads 0.5 there: |X_k| * 2 / N for k = 0..127, lowest frequency first.
//
// Why 256: the tick's request (kDataFft256) names a 256-point transform, and the meters are
// drawn for its bins. At 44100 Hz, 256 frames are 5.8 ms, well inside one 30 ms tick, so the
// columns show what is heard at that tick and nothing older; each bin is 172 Hz wide, so the
// 16 columns the window shows cover 0 to 2.8 kHz, where a module's bass, chords and leads sit.
// A longer transform would lag behind the sound and crowd the 16 columns into the bass.
class Spectrum256 {
  public:
    static constexpr int kSize = 256;
    static constexpr int kBins = kSize / 2;

    Spectrum256();

    void Magnitudes(const float* samples, float* bins) const;

  private:
    // The 256 real samples travel as 128 complex ones (even samples real, odd imaginary): one
    // transform of half the length, then each bin is taken apart into its even and odd halves.
    static constexpr int kHalf = kSize / 2;

    std::array<float, kSize> window_{};
    std::array<std::complex<double>, kHalf> twiddles_{};  // e^(-2 pi i k / 256)
    std::array<int, kHalf> bitReversed_{};                // within 7 bits
};

}  // namespace hollow
