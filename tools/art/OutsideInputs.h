#pragma once

#include <string>

namespace hollow::art {

// What the skin and the cover depend on besides this code: the fonts their lettering is cut
// from, the FreeType that reads those fonts (through Qt) and the libjpeg that encodes the cover.
// One "name value" line each; written next to the assets so that a check can tell a change of
// ours from an update of the machine's libraries or fonts.
std::string DescribeOutsideInputs();

}  // namespace hollow::art
