#pragma once

// The compact description a song is composed from: key, harmony, grooves as strings, the
// instrument of each role and the list of sections. The composer turns it into a module.

#include <cstdint>
#include <string>
#include <vector>

#include "Module.h"

namespace hollow::mod {

enum class Format : std::uint8_t { Xm, It };

// One stretch of the arrangement; every switch names what plays in it.
struct Section {
    int bars = 8;
    int progression = 0;  // index into SongSheet::progressions
    int drums = 0;        // 0 none, 1 light, 2 full groove, 3 full with crashes on every phrase
    int bass = 0;         // 0 none, 1 held roots, 2 the riff
    int chords = 0;       // 0 none, 1 held chords, 2 rhythmic stabs
    bool arp = false;
    int lead = 0;        // 0 none, otherwise the melody's id (same id = same tune)
    bool fill = false;   // drum fill in the last bar
    bool sweep = false;  // resonant filter sweep on the bass (IT)
    bool drone = false;  // the texture channel (wind, rain, drone) plays
};

// Instrument numbers (1-based) for each role, 0 = the song has none.
struct Roles {
    int kick = 0, snare = 0, hat = 0, openHat = 0, crash = 0, tom = 0;
    int bass = 0, chord = 0, stab = 0, layer = 0, arp = 0, lead = 0, drone = 0;
};

struct Mix {
    int kick = 64, snare = 56, hat = 34, perc = 44, bass = 56, chord = 30, layer = 26, arp = 32,
        lead = 50, drone = 36;
};

struct SongSheet {
    std::string title;
    std::string fileName;
    Format format = Format::Xm;
    double seconds = 180;  // playing time to hit
    int speed = 6;
    int rowsPerBeat = 4;
    int beatsPerBar = 4;
    int key = 50;                                // tonic pitch of the bass register
    std::vector<int> scale;                      // seven semitone offsets
    bool sevenths = false;                       // chords with their seventh
    std::vector<std::vector<int>> progressions;  // scale degree (1..7) per bar

    // Grooves, one character per row, repeated every bar (or every two bars if that long):
    // 'x' hit, 'o' softer, 'g' ghost, 'O' open hat (hat lane only), '.' nothing.
    std::string kick, snare, hat, lightKick, lightHat;
    // Bass per row: R root, r soft root, O octave, 5 fifth, 3 third, 7 seventh, b approach to
    // the next bar's root, '-' note off, '.' hold.
    std::string bassRiff;
    std::string stabRhythm;  // 'x' chord hit, '-' release
    std::string arpPattern;  // chord-tone indices (0.. up through octaves), '.' rest
    int arpRows = 1;         // rows per arp step
    int arpPitch = 72;       // register the arpeggio starts from

    int leadPitch = 67;        // bottom of the lead's range
    double leadDensity = 0.5;  // 0..1, how busy the tune is
    bool leadSlides = false;   // tone portamento between near notes
    int echoDelay = 0;         // rows; 0 = no echo channel
    bool harmony = false;      // a second lead a third below
    int chordVoices = 3;
    bool layerChords = false;  // a second chord instrument doubling the chords
    int swingTicks = 0;        // note delay on odd rows of drums and bass
    // Kick and bass each play on two channels at once. XM has no master volume and a channel
    // can give no more than a full-scale sample at volume 64, so this is how its low end gets
    // the weight of a mastered mix.
    bool doubleLowEnd = false;

    Roles roles;
    Mix mix;
    std::vector<Instrument> instruments;
    std::vector<Section> sections;
    int tailRows = 48;    // ending pattern before fitting the time
    int loopBackTo = -1;  // order to jump back to at the end instead of a final chord
    std::uint64_t seed = 1;
};

}  // namespace hollow::mod
