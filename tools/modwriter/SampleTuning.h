#pragma once

#include "Module.h"

namespace hollow::mod {

// Playback rate that makes middle C (pitch 60) sound at middle C for this recording.
double MiddleCRate(const Sample& sample);

struct XmTuning {
    int relativeNote;
    int finetune;  // -128..127
};

// XM expresses the rate as semitones (plus 1/128 steps) relative to 8363 Hz at C-4.
XmTuning XmTuningFor(const Sample& sample);

}  // namespace hollow::mod
