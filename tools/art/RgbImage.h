#pragma once

// 8-bit RGB pixels, top row first, as the painters produce them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hollow::art {

struct Rgb {
    uint8_t r, g, b;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    RgbImage(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Rgb{0, 0, 0}) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Rounds a colour channel computed as a double in 0..255.
inline uint8_t ToByte(double v) {
    v = v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v);
    return static_cast<uint8_t>(v + 0.5);
}

}  // namespace hollow::art
