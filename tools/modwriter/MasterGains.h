#pragma once

#include <string>

namespace hollow::mod {

// The gain each song of the album was mastered with (see Master), pinned so that writing the
// album needs no rendering and gives the same bytes whatever libopenmpt is installed. Throws
// std::invalid_argument for a file that has none.
double MasterGain(const std::string& fileName);

}  // namespace hollow::mod
