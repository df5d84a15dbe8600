#pragma once

// Baseline JFIF 1.02 at 72 dpi, 4:2:0, a restart marker every MCU row, accurate integer DCT.

#include <cstdint>
#include <vector>

#include "RgbImage.h"

namespace hollow::art {

std::vector<uint8_t> EncodeCoverJpeg(const RgbImage& image, int quality);

}  // namespace hollow::art
