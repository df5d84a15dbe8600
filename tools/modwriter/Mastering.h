#pragma once

// Loudness of a finished song as the player will hear it: the module is rendered through
// libopenmpt with the player's own settings and its level is set so that the loudest moment
// lands just under full scale, the way a mastered music disk sounds.

#include <cstdint>
#include <vector>

#include "Module.h"
#include "SongSheet.h"

namespace hollow::mod {

struct Loudness {
    double peak = 0;          // largest sample magnitude of the whole song, 1.0 = full scale
    double openingLevel = 0;  // the level meters' mean reading (20 ms peaks) over the first 20 s
};

// Renders a written module as the player does (its output rate and render settings).
Loudness Measure(const std::vector<std::uint8_t>& bytes);

struct Mastered {
    std::vector<std::uint8_t> bytes;
    double gain = 1;  // applied to the composed levels
    Loudness loudness;
};

// Writes the module in the given format with its levels scaled so that its peak lands between
// kMasterFloor and kMasterCeiling, as far as the format's volume limits allow, and never above
// the ceiling. The same module always gets the same gain.
inline constexpr double kMasterFloor = 0.92;
inline constexpr double kMasterTarget = 0.94;
inline constexpr double kMasterCeiling = 0.97;
Mastered Master(Format format, const Module& module);

// Writes the module in the given format with its levels scaled by `gain`, exactly as Master
// writes it for the gain it settles on; no rendering involved.
std::vector<std::uint8_t> WriteWithGain(Format format, const Module& module, double gain);

}  // namespace hollow::mod
