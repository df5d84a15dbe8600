#pragma once

// Sample synthesis: every sound of the album is computed here from a few recipes.

#include <cstdint>

#include "Module.h"

namespace hollow::mod::synth {

double PitchHz(double pitch);  // 60 = middle C = 261.63 Hz

struct KickParams {
    double startHz = 160, endHz = 45, sweep = 0.04, decay = 0.35, click = 0.5, drive = 1.5;
};
Sample Kick(const KickParams& p, std::uint64_t seed);

struct SnareParams {
    double toneHz = 190, tone = 0.5, decay = 0.18, brightness = 0.6, length = 0.35;
};
Sample Snare(const SnareParams& p, std::uint64_t seed);

// Closed (short) or open hi-hat: high-passed noise with a metallic ring.
Sample HiHat(double decay, double brightness, std::uint64_t seed);
Sample Clap(std::uint64_t seed);
Sample Crash(double length, std::uint64_t seed);
Sample Tom(double hz, std::uint64_t seed);
// A struck metal sheet or chain: inharmonic partials, long decay.
Sample Metal(double hz, double length, std::uint64_t seed);

// Harmonic recipe for looped tones: amplitude of harmonic h (1-based).
enum class Wave : std::uint8_t { Saw, Square, Pulse25, Triangle, Sine, Organ, Choir, Hollow };

struct ToneParams {
    Wave wave = Wave::Saw;
    int basePitch = 48;    // the pitch the loop is tuned to
    double seconds = 0.5;  // loop length (longer = slower chorus beating)
    int voices = 1;        // detuned copies (1..4)
    double cutoff = 0.35;  // fraction of Nyquist at the base pitch where harmonics fade
    double rate = 22050;   // approximate; adjusted so the loop is seamless
    bool sixteenBit = true;
};
// A seamlessly looping tone: all partials complete whole cycles within the loop.
Sample LoopedTone(const ToneParams& p);

// Two-operator FM with integer ratio, looped (bass, e-piano-like leads).
Sample FmLoop(int basePitch, double ratio, double index, double seconds, double rate);

// Karplus-Strong plucked string, decaying, not looped.
Sample Pluck(int basePitch, double seconds, double damping, double brightness, bool sixteenBit,
             std::uint64_t seed);

// FM bell with an inharmonic ratio, decaying.
Sample Bell(int basePitch, double ratio, double seconds, bool sixteenBit);

// Filtered noise that loops seamlessly (wind, rain, breath).
Sample NoiseLoop(double seconds, double lowHz, double highHz, double rate, std::uint64_t seed);

}  // namespace hollow::mod::synth
