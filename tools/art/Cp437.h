#pragma once

// Code page 437, the character set NFO files are drawn in. The tool keeps its text as UTF-8 and
// converts it here.

#include <string>
#include <string_view>

namespace hollow::art {

// Each character becomes one byte; throws std::invalid_argument for a character the code page
// does not have, and for control characters, so no stray byte can end up in the file.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace hollow::art
