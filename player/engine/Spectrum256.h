#pragma once

#include <array>
#include <complex>

namespace hollow {

// Magnitude spectrum of 256 mono samples under a Hann window, scaled so that a full-scale sine
// centred on a bin reads 0.5 there: |X_k| * 2 / N for k = 0..127, lowest frequency first.
class Spectrum256 {
  public:
    static constexpr int kSize = 256;
    static constexpr int kBins = kSize / 2;

    Spectrum256();

    void Magnitudes(const float* samples, float* bins) const;

  private:
    std::array<float, kSize> window_{};
    std::array<std::complex<double>, kSize / 2> twiddles_{};
    std::array<int, kSize> bitReversed_{};
};

}  // namespace hollow
