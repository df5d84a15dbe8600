#include "Spectrum256.h"

#include <cmath>
#include <numbers>

namespace hollow {

Spectrum256::Spectrum256() {
    for (int n = 0; n < kSize; ++n) {
        window_[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / kSize)));
        int reversed = 0;
        for (int bit = 1, mirror = kSize / 2; bit < kSize; bit <<= 1, mirror >>= 1) {
            if (n & bit) {
                reversed |= mirror;
            }
        }
        bitReversed_[static_cast<std::size_t>(n)] = reversed;
    }
    for (int k = 0; k < kSize / 2; ++k) {
        twiddles_[static_cast<std::size_t>(k)] =
            std::polar(1.0, -2.0 * std::numbers::pi * k / kSize);
    }
}

void Spectrum256::Magnitudes(const float* samples, float* bins) const {
    std::array<std::complex<double>, kSize> x;
    for (int n = 0; n < kSize; ++n) {
        const auto from = static_cast<std::size_t>(n);
        x[static_cast<std::size_t>(bitReversed_[from])] =
            static_cast<double>(samples[n]) * static_cast<double>(window_[from]);
    }
    for (int span = 2; span <= kSize; span <<= 1) {
        const int half = span / 2;
        const int stride = kSize / span;
        for (int start = 0; start < kSize; start += span) {
            for (int j = 0; j < half; ++j) {
                const auto a = static_cast<std::size_t>(start + j);
                const auto b = a + static_cast<std::size_t>(half);
                const std::complex<double> t =
                    twiddles_[static_cast<std::size_t>(j * stride)] * x[b];
                x[b] = x[a] - t;
                x[a] += t;
            }
        }
    }
    for (int k = 0; k < kBins; ++k) {
        bins[k] = static_cast<float>(std::abs(x[static_cast<std::size_t>(k)]) * 2.0 / kSize);
    }
}

}  // namespace hollow
