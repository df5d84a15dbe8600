#pragma once

// The album's readme.nfo: code page 437 text with a block-letter header, CR LF line ends, and
// behind a Ctrl-Z a SAUCE record describing the file.

#include <string>
#include <vector>

namespace hollow::art {

// The text's lines as UTF-8, before conversion (no line ends).
std::vector<std::string> ReadmeLines();

// The complete file, byte for byte.
std::string MakeReadmeNfo();

}  // namespace hollow::art
