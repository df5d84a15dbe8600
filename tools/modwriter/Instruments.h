#pragma once

// Wrapping synthesized samples into playable instruments: envelopes given in seconds are turned
// into ticks for the song's tick rate.

#include <string>

#include "Module.h"

namespace hollow::mod {

class InstrumentKit {
  public:
    explicit InstrumentKit(double ticksPerSecond) : tps_(ticksPerSecond) {}

    int ticks(double seconds) const;
    // Attack, decay to a held level (0..64) while the key is down, release after note-off.
    Envelope Adsr(double attack, double decay, int level, double release) const;
    // Slow swing between two pan positions (0..64), looping while the note lasts.
    Envelope PanSweep(double period, int left, int right) const;

    // Drums and other one-shots: no envelope, a new note cuts the old.
    Instrument OneShot(const std::string& name, Sample s, int volume = 64) const;
    // Sustained tone with an envelope; in IT the old note is released, faded or kept going.
    Instrument Held(const std::string& name, Sample s, Envelope env, NewNoteAction nna,
                    double fadeSeconds) const;
    // Plucked or struck tone that rings on under the next note (IT) and fades when repeated.
    Instrument Ringing(const std::string& name, Sample s, double releaseSeconds) const;

  private:
    double tps_;
};

}  // namespace hollow::mod
