#include "SampleTuning.h"

#include <cmath>

namespace hollow::mod {

double MiddleCRate(const Sample& sample) {
    return sample.rate * std::pow(2.0, (60 - sample.basePitch) / 12.0);
}

XmTuning XmTuningFor(const Sample& sample) {
    const double semitones = 12.0 * std::log2(MiddleCRate(sample) / 8363.0);
    int steps = static_cast<int>(std::lround(semitones * 128.0));
    // Keep the finetune in -64..63 so the relative note carries the bulk.
    const int rel = (steps + 64) >> 7;  // floors, also below zero
    const int fine = steps - rel * 128;
    return {rel, fine};
}

}  // namespace hollow::mod
