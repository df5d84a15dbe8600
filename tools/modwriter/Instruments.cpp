/*
 * Turns envelope times in seconds into ticks and wraps samples into instruments, choosing what a
 * new note does to the old one. Each conversion goes through ticks(), so a kit suits only songs
 * with the tick rate it was built for. Ringing builds on Held, handing it an envelope from Adsr.
 */
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace hollow::mod {

int InstrumentKit::ticks(double seconds) const {
    // At least 1, so envelope points never share a tick: at 50 ticks per second, 0.004 s rounds to
    // 0 and becomes 1.
    return std::max(1, static_cast<int>(std::lround(seconds * tps_)));
}

Envelope InstrumentKit::Adsr(double attack, double decay, int level, double release) const {
    Envelope e;
    int t = 0;
    if (attack > 0) {
        e.points.push_back({0, 0});
        t = ticks(attack);
    }
    e.points.push_back({t, 64});
    t += ticks(decay);
    e.points.push_back({t, level});
    // The sustain index is the last point so far: 2 with an attack, 1 without.
    e.sustain = static_cast<int>(e.points.size()) - 1;
    t += ticks(release);
    e.points.push_back({t, 0});
    return e;
}

Envelope InstrumentKit::PanSweep(double period, int left, int right) const {
    Envelope e;
    const int q = ticks(period / 4);
    e.points = {{0, 32}, {q, right}, {3 * q, left}, {4 * q, 32}};
    e.loopStart = 0;
    e.loopEnd = 3;
    return e;
}

Instrument InstrumentKit::OneShot(const std::string& name, Sample s, int volume) const {
    Instrument ins;
    ins.name = name;
    s.volume = volume;
    s.name = name;
    ins.samples.push_back(std::move(s));
    ins.nna = NewNoteAction::Cut;
    return ins;
}

Instrument InstrumentKit::Held(const std::string& name, Sample s, Envelope env, NewNoteAction nna,
                               double fadeSeconds) const {
    Instrument ins;
    ins.name = name;
    s.name = name;
    ins.samples.push_back(std::move(s));
    ins.volumeEnvelope = std::move(env);
    ins.nna = nna;
    // The amount taken per tick from 65536: 50 ticks give 1310, while 16 or fewer reach the 0xFFF
    // cap.
    ins.fadeout = std::clamp(static_cast<int>(65536.0 / std::max(1, ticks(fadeSeconds))), 1, 0xFFF);
    return ins;
}

Instrument InstrumentKit::Ringing(const std::string& name, Sample s, double releaseSeconds) const {
    Instrument ins = Held(name, std::move(s), Adsr(0, 0.01, 64, releaseSeconds),
                          NewNoteAction::Continue, releaseSeconds);
    ins.dct = DuplicateCheck::Note;
    ins.dca = DuplicateAction::NoteFade;
    return ins;
}

}  // namespace hollow::mod
