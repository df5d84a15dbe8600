#pragma once

#include <string>
#include <string_view>

namespace hollow {

// Code page 437, the character set NFO art is drawn in, one UTF-16 unit per byte. Control bytes
// are given their visible glyphs (0x0A is a framed circle, 0x1A an arrow) so that a stray one
// inside a line shows where it is instead of breaking the line; only tab keeps its meaning.
// 0x00 is blank on the original screens and becomes a space.
extern const char16_t kCp437[256];

// Each byte of the text becomes exactly one character.
std::u16string DecodeCp437(std::string_view bytes);

// The way back, for text kept as UTF-8 that is to be written as NFO: each character becomes one
// byte. Only printable ASCII and the upper half of the table are written; anything else, control
// characters included, throws std::invalid_argument, so no stray byte can end up in a file.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace hollow
