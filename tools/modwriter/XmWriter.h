#pragma once

#include <cstdint>
#include <vector>

#include "Module.h"

namespace hollow::mod {

// FastTracker 2 module (version 0104, linear frequency table), delta-packed samples.
// Throws std::invalid_argument for what the format cannot hold.
std::vector<std::uint8_t> WriteXm(const Module& module);

// The packed bytes of one pattern's rows as XM stores them (exposed for tests).
std::vector<std::uint8_t> PackXmPattern(const Pattern& pattern);

}  // namespace hollow::mod
