#pragma once

#include <array>
#include <string>

namespace hollow::art {

// The icon sizes below icon.png's 256 pixels that icon themes look for.
inline constexpr std::array kThemeIconSizes = {16, 24, 32, 48, 64, 128};

// Writes resources/skin.bmp, mask.bmp, cover.jpg, icon.png, icons/hollowdisk-<size>.png,
// art-inputs.txt (see OutsideInputs.h) and album/readme.nfo under `root`, creating the folders when
// needed. Throws std::runtime_error on any failure.
void WriteAllAssets(const std::string& root);

}  // namespace hollow::art
