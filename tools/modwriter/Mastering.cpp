#include "Mastering.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "ItWriter.h"
#include "OutputRate.h"
#include "RenderSettings.h"
#include "XmWriter.h"

namespace hollow::mod {
namespace {

constexpr int kWindow = kOutputRate / 50;  // the level meters look at the last 20 ms
constexpr int kOpeningSeconds = 20;
// The level a module's mix volume is composed for; the gain scales from here.
constexpr int kComposedMixVolume = 48;

int ScaleVolume(int volume, double gain) {
    return volume < 0 ? volume : std::clamp(static_cast<int>(std::lround(volume * gain)), 0, 64);
}

// IT has a master volume with headroom above the composed level; XM has none, so there every
// note's volume and every sample's default volume is scaled, up to their maximum of 64.
Module Scaled(const Module& composed, Format format, double gain) {
    Module m = composed;
    if (format == Format::It) {
        m.mixVolume = std::clamp(static_cast<int>(std::lround(kComposedMixVolume * gain)), 1, 128);
        return m;
    }
    for (Pattern& p : m.patterns) {
        for (Cell& c : p.cells)
            c.volume = ScaleVolume(c.volume, gain);
    }
    for (Instrument& ins : m.instruments) {
        for (Sample& s : ins.samples)
            s.volume = ScaleVolume(s.volume, gain);
    }
    return m;
}

std::vector<std::uint8_t> Write(const Module& m, Format format) {
    return format == Format::Xm ? WriteXm(m) : WriteIt(m);
}

}  // namespace

Loudness Measure(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream log;
    openmpt::module module(bytes, log);
    ApplyPlayerSettings(module);

    Loudness result;
    std::vector<float> window(2 * kWindow);
    double openingSum = 0;
    int openingWindows = 0;
    for (;;) {
        const std::size_t frames =
            module.read_interleaved_stereo(kOutputRate, kWindow, window.data());
        if (frames == 0)
            break;
        double left = 0;
        double right = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            left = std::max(left, static_cast<double>(std::abs(window[2 * i])));
            right = std::max(right, static_cast<double>(std::abs(window[2 * i + 1])));
        }
        result.peak = std::max({result.peak, left, right});
        if (openingWindows < kOpeningSeconds * 50) {
            openingSum += (left + right) / 2;
            ++openingWindows;
        }
    }
    result.openingLevel = openingWindows ? openingSum / openingWindows : 0;
    return result;
}

std::vector<std::uint8_t> WriteWithGain(Format format, const Module& module, double gain) {
    return Write(Scaled(module, format, gain), format);
}

Mastered Master(Format format, const Module& module) {
    Mastered best;
    best.gain = 0;
    double gain = 1;
    std::vector<std::uint8_t> previous;
    // A gain that fits is kept; one too loud is stepped down. The render is linear in the gain
    // except where volumes reach their limit, so a few passes settle it.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<std::uint8_t> bytes = WriteWithGain(format, module, gain);
        if (bytes == previous)
            break;  // nothing left to turn up
        const Loudness loudness = Measure(bytes);
        if (loudness.peak <= kMasterCeiling && gain > best.gain) {
            best.bytes = bytes;
            best.gain = gain;
            best.loudness = loudness;
        }
        if (loudness.peak <= 0)
            break;
        const bool fits = loudness.peak <= kMasterCeiling;
        if (fits && loudness.peak >= kMasterFloor)
            break;
        // A clipped render hides how far over it is, so that gain is halved instead.
        gain *= loudness.peak >= 1.0 ? 0.5 : (fits ? 1.0 : 0.99) * kMasterTarget / loudness.peak;
        previous = std::move(bytes);
    }
    if (best.bytes.empty()) {
        // Never louder than full scale, even if that means a quiet song.
        for (double g = gain; g > 0.05; g *= 0.9) {
            best.bytes = WriteWithGain(format, module, g);
            best.loudness = Measure(best.bytes);
            best.gain = g;
            if (best.loudness.peak <= kMasterCeiling)
                break;
        }
    }
    return best;
}

}  // namespace hollow::mod
