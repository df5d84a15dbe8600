/*
 * Computes drum hits, decaying tones and loops as samples, with no recorded material. A recipe
 * fills a vector of doubles from oscillators, envelopes and seeded noise, then hands it to Finish,
 * which scales it to a set peak and attaches rate and base pitch. One-shots pass through FadeTail
 * first; the looped recipes skip it, because a fade would break the join, and set loop points on
 * the result. Generators and filters are locals, so the same arguments and seed give the same
 * sample.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Random.h"

namespace hollow::mod::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// RBJ biquad, enough for the band-, high- and low-pass shaping of noise.
class Biquad {
  public:
    enum class Kind { LowPass, HighPass, BandPass };
    // The corner is held to 49 % of the sample rate because the formulas only hold below half of
    // it: at 22050 Hz the highest corner is 10804.5 Hz. q must not be zero.
    Biquad(Kind kind, double hz, double q, double rate) {
        const double w = kTwoPi * std::min(hz, rate * 0.49) / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double cw = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind) {
            case Kind::LowPass:
                b0 = (1 - cw) / 2;
                b1 = 1 - cw;
                b2 = b0;
                break;
            case Kind::HighPass:
                b0 = (1 + cw) / 2;
                b1 = -(1 + cw);
                b2 = b0;
                break;
            case Kind::BandPass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = -2 * cw / a0;
        a2_ = (1 - alpha) / a0;
    }
    // Remembers the last two inputs and outputs, so a call advances the filter by one frame. Feed
    // samples in time order and use a separate object for a separate signal.
    double operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Scales the loudest frame to peakTarget, so gains inside a recipe shape balance and saturation
// but not the final peak: 0.9 is stored as 29490. Data stays 16-bit here even when sixteenBit is
// false; the writer drops the low byte.
Sample Finish(const std::vector<double>& v, const char* name, double rate, int basePitch,
              bool sixteenBit, double peakTarget = 0.9) {
    // The tiny starting value keeps the division below defined when the input is silent.
    double peak = 1e-9;
    for (double x : v)
        peak = std::max(peak, std::abs(x));
    Sample s;
    s.name = name;
    s.rate = rate;
    s.basePitch = basePitch;
    s.sixteenBit = sixteenBit;
    s.data.reserve(v.size());
    for (double x : v) {
        const double scaled = std::clamp(x / peak * peakTarget, -1.0, 1.0) * 32767.0;
        s.data.push_back(static_cast<std::int16_t>(std::lround(scaled)));
    }
    return s;
}

// Short fade at the end so a one-shot never stops with a click.
void FadeTail(std::vector<double>& v, std::size_t frames) {
    frames = std::min(frames, v.size());
    for (std::size_t i = 0; i < frames; ++i) {
        // Walks back from the end: i = 0 makes the last frame exactly zero, and with 200 frames
        // the earliest faded one is scaled by 199/200.
        v[v.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(frames);
    }
}

// Gives the level of harmonic h, which counts from 1 because several cases divide by it. Only
// Choir uses hz: its peaks stay at fixed frequencies while the note moves.
double WaveHarmonic(Wave wave, int h, double hz) {
    switch (wave) {
        case Wave::Saw:
            return 1.0 / h;
        case Wave::Square:
            return (h % 2) ? 1.0 / h : 0.0;
        case Wave::Pulse25:
            return std::abs(std::sin(kPi * h / 4.0)) / h;
        case Wave::Triangle:
            return (h % 2) ? 1.0 / (double(h) * h) : 0.0;
        case Wave::Sine:
            return h == 1 ? 1.0 : 0.0;
        case Wave::Organ: {
            static constexpr double kBars[] = {0, 1.0, 0.7, 0.5, 0.45, 0, 0.3, 0, 0.25};
            return h <= 8 ? kBars[h] : 0.0;
        }
        case Wave::Choir: {
            // Vowel "ah": two formants over a soft source.
            auto formant = [](double f, double centre, double width) {
                const double d = (f - centre) / width;
                return std::exp(-d * d);
            };
            return (0.3 / h + formant(hz, 750, 180) + 0.6 * formant(hz, 1150, 220) +
                    0.2 * formant(hz, 2600, 400)) /
                   std::sqrt(double(h));
        }
        case Wave::Hollow:
            return (h % 2) ? 1.0 / (double(h) * std::sqrt(double(h))) : 0.08 / h;
    }
    return 0.0;
}

}  // namespace

double PitchHz(double pitch) {
    return 261.6255653 * std::pow(2.0, (pitch - 60.0) / 12.0);
}

Sample Kick(const KickParams& p, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(std::min(0.6, p.decay * 2.5) * rate);
    std::vector<double> v(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        const double hz = p.endHz + (p.startHz - p.endHz) * std::exp(-t / p.sweep);
        // The pitch falls during the hit, so the phase is summed step by step; multiplying the
        // current frequency by t would bend it wrongly. The defaults start at 160 Hz and reach
        // about 87 Hz after 0.04 s.
        phase += kTwoPi * hz / rate;
        const double body = std::sin(phase) * std::exp(-t / p.decay);
        const double click = p.click * rng.bipolar() * std::exp(-t / 0.003);
        // The decays sit inside the tanh, so the loud start is squashed while the quiet tail keeps
        // its shape.
        v[i] = std::tanh((body + click) * p.drive);
    }
    FadeTail(v, 200);
    return Finish(v, "kick", rate, 60, false);
}

Sample Snare(const SnareParams& p, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(p.length * rate);
    Biquad hp(Biquad::Kind::HighPass, 600 + 2500 * p.brightness, 0.7, rate);
    Biquad lp(Biquad::Kind::LowPass, 4000 + 6000 * p.brightness, 0.7, rate);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        // The extra phase term makes a short pitch drop: 190 Hz starts at 285 Hz and is back at
        // 190 Hz after 10 ms.
        const double tone = std::sin(kTwoPi * p.toneHz * t * (1.0 + 0.5 * std::exp(-t / 0.01))) *
                            std::exp(-t / 0.06);
        const double noise = lp(hp(rng.bipolar())) * std::exp(-t / p.decay);
        v[i] = std::tanh(p.tone * tone + (1.3 - p.tone) * noise * 1.6);
    }
    FadeTail(v, 300);
    return Finish(v, "snare", rate, 60, false);
}

Sample HiHat(double decay, double brightness, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 32000;
    const std::size_t n = static_cast<std::size_t>(std::min(decay * 4.0, 1.0) * rate);
    static constexpr double kRatios[] = {2.0, 3.0, 4.16, 5.43, 6.79, 8.21};
    Biquad hp(Biquad::Kind::HighPass, 5000 + 3000 * brightness, 0.8, rate);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double metal = 0;
        for (double r : kRatios)
            metal += std::sin(kTwoPi * 380.0 * r * t) > 0 ? 1.0 : -1.0;
        // Dividing by 6 brings the six square waves back to -1..1, so at half weight they colour
        // the noise. Their fundamentals, 760 to about 3120 Hz, lie below the high-pass corner.
        const double x = 0.5 * metal / 6.0 + rng.bipolar();
        v[i] = hp(x) * std::exp(-t / decay);
    }
    FadeTail(v, 200);
    return Finish(v, decay > 0.1 ? "open hat" : "closed hat", rate, 60, false);
}

Sample Clap(std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(0.3 * rate);
    Biquad bp(Biquad::Kind::BandPass, 1200, 1.2, rate);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double env = std::exp(-t / 0.08);
        // Three 6 ms bursts, 11 ms apart, ride on the slower decay. Without the test a later burst
        // would have a positive exponent before its start and be far too loud.
        for (double burst : {0.0, 0.011, 0.022}) {
            if (t >= burst)
                env += std::exp(-(t - burst) / 0.006);
        }
        v[i] = bp(rng.bipolar()) * env;
    }
    FadeTail(v, 300);
    return Finish(v, "clap", rate, 60, false);
}

Sample Crash(double length, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(length * rate);
    Biquad hp(Biquad::Kind::HighPass, 3000, 0.6, rate);
    std::vector<double> v(n);
    double ring = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        ring = std::sin(kTwoPi * 523.0 * t + 3.0 * std::sin(kTwoPi * 1471.0 * t));
        // Decay follows the length, so about 3.6 % of the level is left at the end for FadeTail to
        // remove.
        v[i] = hp(rng.bipolar() + 0.3 * ring) * std::exp(-t / (length * 0.3)) *
               (1.0 - std::exp(-t / 0.002));
    }
    FadeTail(v, 2000);
    return Finish(v, "crash", rate, 60, false);
}

Sample Tom(double hz, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(0.5 * rate);
    std::vector<double> v(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        phase += kTwoPi * hz * (1.0 + 0.6 * std::exp(-t / 0.05)) / rate;
        v[i] = std::tanh(1.4 * (std::sin(phase) + 0.2 * rng.bipolar() * std::exp(-t / 0.01)) *
                         std::exp(-t / 0.16));
    }
    FadeTail(v, 300);
    return Finish(v, "tom", rate, 60, false);
}

Sample Metal(double hz, double length, std::uint64_t seed) {
    Random rng(seed);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(length * rate);
    static constexpr double kRatios[] = {1.0, 2.32, 4.25, 6.63, 9.38, 12.5};
    std::vector<double> phases;
    for (std::size_t k = 0; k < std::size(kRatios); ++k)
        phases.push_back(rng.uniform() * kTwoPi);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double x = 0;
        for (std::size_t k = 0; k < std::size(kRatios); ++k) {
            const double f = hz * kRatios[k];
            // Partials near or above Nyquist would fold back as false tones. For hz = 1000 the
            // limit is 9922.5 Hz: 9380 stays, 12500 goes.
            if (f > rate * 0.45)
                continue;
            x += std::sin(kTwoPi * f * t + phases[k]) * std::exp(-t * (1.5 + k * 1.2) / length) /
                 (1.0 + 0.4 * k);
        }
        v[i] = x * (1.0 - std::exp(-t / 0.001));
    }
    FadeTail(v, 1000);
    return Finish(v, "metal", rate, 60, false);
}

// Adds sines that fit whole cycles into n frames, so the last frame runs into the first. The frame
// count is fixed first, then the rate is bent to keep the note in tune: the defaults give 11025
// frames, 65 cycles and about 22188 Hz instead of 22050. Use the rate in the sample, not p.rate.
Sample LoopedTone(const ToneParams& p) {
    const double f0 = PitchHz(p.basePitch);
    const int n = static_cast<int>(std::lround(p.seconds * p.rate));
    const int cycles = std::max(1, static_cast<int>(std::lround(f0 * n / p.rate)));
    const double rate = f0 * n / cycles;  // the exact rate that makes the loop seamless
    static constexpr int kOffsets[] = {0, 1, -1, 2};
    static constexpr double kPhases[] = {0.0, 1.9, 4.1, 0.7};
    const int voices = std::clamp(p.voices, 1, 4);
    const double cutoffHz = p.cutoff * rate * 0.5;
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    for (int voice = 0; voice < voices; ++voice) {
        // Detuning by whole cycles keeps the copies loopable. Against 65 cycles the second copy
        // has 66, so their fundamentals drift apart and meet again once per loop.
        const int c = cycles + kOffsets[voice];
        for (int h = 1; static_cast<long>(h) * c < n / 2 - 1; ++h) {
            const double hz = h * f0;
            const double amp = WaveHarmonic(p.wave, h, hz) / (1.0 + std::pow(hz / cutoffHz, 4.0));
            // Skips rather than stops, because a wave without even harmonics gives zero at h = 2
            // and still has h = 3 to add.
            if (amp < 1e-4)
                continue;
            const double step = kTwoPi * static_cast<double>(h) * c / n;
            const double phase = kPhases[voice] * h;
            for (int i = 0; i < n; ++i)
                v[i] += amp * std::sin(step * i + phase);
        }
    }
    Sample s = Finish(v, "tone", rate, p.basePitch, p.sixteenBit, 0.85);
    s.loop = Loop::Forward;
    s.loopStart = 0;
    s.loopEnd = n;
    return s;
}

Sample FmLoop(int basePitch, double ratio, double index, double seconds, double rateHint) {
    const double f0 = PitchHz(basePitch);
    const int n = static_cast<int>(std::lround(seconds * rateHint));
    const int cycles = std::max(1, static_cast<int>(std::lround(f0 * n / rateHint)));
    const double rate = f0 * n / cycles;
    // A fractional ratio would leave the modulator in mid-cycle at the loop end and click, so 2.4
    // becomes 2.
    const double r = std::max(1.0, std::round(ratio));
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double ph = kTwoPi * cycles * i / n;
        v[i] = std::sin(ph + index * std::sin(r * ph));
    }
    Sample s = Finish(v, "fm", rate, basePitch, true, 0.85);
    s.loop = Loop::Forward;
    s.loopEnd = n;
    return s;
}

Sample Pluck(int basePitch, double seconds, double damping, double brightness, bool sixteenBit,
             std::uint64_t seed) {
    Random rng(seed);
    const double f0 = PitchHz(basePitch);
    // Length of the delay line in frames: pitch 60 gives 84, and the rate then becomes about
    // 21976.5 Hz.
    const int period = std::max(8, static_cast<int>(std::lround(22050.0 / f0)));
    const double rate = f0 * period;  // whole-sample delay line: exactly in tune
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<double> line(static_cast<std::size_t>(period));
    double lp = 0;
    for (double& x : line) {
        lp += brightness * (rng.bipolar() - lp);
        x = lp;
    }
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i % period;
        const std::size_t b = (i + 1) % period;
        const double out = line[a];
        // Averaging neighbours wears high frequencies away faster than low ones on each pass, and
        // damping below 1 shortens the ring. The old value is read first, so the opening period is
        // the noise burst itself.
        line[a] = damping * 0.5 * (line[a] + line[b]);
        v[i] = out;
    }
    FadeTail(v, 800);
    return Finish(v, "pluck", rate, basePitch, sixteenBit);
}

Sample Bell(int basePitch, double ratio, double seconds, bool sixteenBit) {
    const double f0 = PitchHz(basePitch);
    const double rate = 22050;
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        // The modulation fades faster than the volume, 0.25 against 0.35 of the length, so the
        // strike is bright and the tail nears a plain sine.
        const double index = 2.5 * std::exp(-t / (seconds * 0.25));
        v[i] = std::sin(kTwoPi * f0 * t + index * std::sin(kTwoPi * f0 * ratio * t)) *
               std::exp(-t / (seconds * 0.35)) * (1.0 - std::exp(-t / 0.002));
    }
    FadeTail(v, 1000);
    return Finish(v, "bell", rate, basePitch, sixteenBit);
}

Sample NoiseLoop(double seconds, double lowHz, double highHz, double rate, std::uint64_t seed) {
    Random rng(seed);
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    const std::size_t fade = n / 4;
    Biquad hp(Biquad::Kind::HighPass, lowHz, 0.7, rate);
    Biquad lp(Biquad::Kind::LowPass, highHz, 0.7, rate);
    std::vector<double> y(n + fade);
    for (double& x : y)
        x = lp(hp(rng.bipolar()));
    // Cross-fade the overhang into the start so the loop point is seamless.
    std::vector<double> v(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    // Frame 0 becomes y[n], the natural successor of the last frame y[n - 1], and the weight then
    // moves over to y[i]. With n = 8 the fade is 2 frames: v[0] = y[8], and v[1] is half y[1],
    // half y[9].
    for (std::size_t i = 0; i < fade; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(fade);
        v[i] = y[i] * t + y[i + n] * (1.0 - t);
    }
    Sample s = Finish(v, "noise", rate, 60, false, 0.8);
    s.loop = Loop::Forward;
    s.loopEnd = static_cast<int>(n);
    return s;
}

}  // namespace hollow::mod::synth
