#pragma once

// Uncompressed Windows bitmaps, written bottom row first as the format stores them.

#include <string>
#include <vector>

#include "RgbImage.h"

namespace hollow::art {

// 24 bits per pixel.
std::vector<uint8_t> EncodeBmp24(const RgbImage& image);

// 1 bit per pixel with the colour table white (index 0), black (index 1); `black[i]` true sets
// the pixel's bit.
std::vector<uint8_t> EncodeBmp1(int width, int height, const std::vector<bool>& black);

}  // namespace hollow::art
