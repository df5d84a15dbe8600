#pragma once

#include <string>

namespace hollow::art {

// Writes resources/skin.bmp, mask.bmp, cover.jpg, icon.png and album/readme.nfo under `root`,
// creating the two folders when needed. Throws std::runtime_error on any failure.
void WriteAllAssets(const std::string& root);

}  // namespace hollow::art
