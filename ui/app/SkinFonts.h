#pragma once

namespace hollow {

// The face the skin's labels are designed for.
inline constexpr const char* kSkinFontFamily = "MS Sans Serif";
// The free face that stands in for it here: narrow enough that every title fits its label at
// 11 pixels (installed by scripts/setup from Debian's fonts-urw-base35).
inline constexpr const char* kSkinFontStandIn = "Nimbus Sans Narrow";

// Lets a font that names the designed face be drawn with the stand-in. Idempotent.
void RegisterSkinFonts();

}  // namespace hollow
