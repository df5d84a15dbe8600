#pragma once

// A small reader for the uncompressed 1- and 24-bit bitmaps the skin is stored in, written
// separately from the generator so the two cannot share a mistake.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct BmpRgb {
    uint8_t r, g, b;
    bool operator==(const BmpRgb&) const = default;
};

struct BmpFile {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    std::vector<BmpRgb> palette;
    std::vector<BmpRgb> pixels;    // colours, top row first
    std::vector<uint8_t> indices;  // palette indices for paletted files, top row first

    const BmpRgb& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Empty `error` on success.
BmpFile ParseBmp(const std::vector<unsigned char>& bytes, std::string& error);
