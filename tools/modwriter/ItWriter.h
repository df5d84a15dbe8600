#pragma once

#include <cstdint>
#include <vector>

#include "Module.h"

namespace hollow::mod {

// Impulse Tracker module (compatible with version 2.14) in instrument mode with linear slides;
// samples are stored uncompressed as signed PCM. Throws std::invalid_argument for what the
// format cannot hold.
std::vector<std::uint8_t> WriteIt(const Module& module);

}  // namespace hollow::mod
