#include "Spectrum256.h"

#include <cmath>
#include <numbers>

namespace hollow {

Spectrum256::Spectrum256() {
    for (int n = 0; n < kSize; ++n) {
        window_[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / kSize)));
    }
    for (int n = 0; n < kHalf; ++n) {
        int reversed = 0;
        for (int bit = 1, mirror = kHalf / 2; bit < kHalf; bit <<= 1, mirror >>= 1) {
            if (n & bit) {
                reversed |= mirror;
            }
        }
        bitReversed_[static_cast<std::size_t>(n)] = reversed;
        twiddles_[static_cast<std::size_t>(n)] =
            std::polar(1.0, -2.0 * std::numbers::pi * n / kSize);
    }
}

void Spectrum256::Magnitudes(const float* samples, float* bins) const {
    std::array<std::complex<double>, kHalf> z;
    for (int m = 0; m < kHalf; ++m) {
        const auto even = static_cast<std::size_t>(2 * m);
        z[static_cast<std::size_t>(bitReversed_[static_cast<std::size_t>(m)])] = {
            static_cast<double>(samples[even]) * static_cast<double>(window_[even]),
            static_cast<double>(samples[even + 1]) * static_cast<double>(window_[even + 1])};
    }
    // The 128-point transform; its twiddles are every other one of the 256-point table.
    for (int span = 2; span <= kHalf; span <<= 1) {
        const int half = span / 2;
        const int stride = kSize / span;
        for (int start = 0; start < kHalf; start += span) {
            for (int j = 0; j < half; ++j) {
                const auto a = static_cast<std::size_t>(start + j);
                const auto b = a + static_cast<std::size_t>(half);
                const std::complex<double> t =
                    twiddles_[static_cast<std::size_t>(j * stride)] * z[b];
                z[b] = z[a] - t;
                z[a] += t;
            }
        }
    }
    // Bin k of the even samples is (Z[k] + conj Z[-k]) / 2, of the odd ones (Z[k] - conj Z[-k])
    // / 2i; the odd ones lag one sample, hence the twiddle.
    constexpr double kScale = 2.0 / kSize;
    for (int k = 0; k < kBins; ++k) {
        const std::complex<double> zk = z[static_cast<std::size_t>(k)];
        const std::complex<double> mirror =
            std::conj(z[static_cast<std::size_t>((kHalf - k) % kHalf)]);
        const std::complex<double> even = 0.5 * (zk + mirror);
        const std::complex<double> oddTimesI = 0.5 * (zk - mirror);
        // (a / i) * w = -i * a * w
        const std::complex<double> odd = twiddles_[static_cast<std::size_t>(k)] * oddTimesI;
        const double re = even.real() + odd.imag();
        const double im = even.imag() - odd.real();
        // |X| without hypot: the sums are far from overflow, and hypot costs several times more.
        bins[k] = static_cast<float>(std::sqrt(re * re + im * im) * kScale);
    }
}

}  // namespace hollow
