/*
 * Turns the bytes of a bitmap into colours with the top row first, whichever way up the file
 * stores them. ParseBmp checks signature, depth and data length in turn, and at the first failure
 * returns a partly filled result with the error set. It never clears the error, so the caller has
 * to pass in an empty string.
 */
#include "BmpFile.h"

namespace {

// Reads n bytes, at most 4, with the lowest first: 36 00 00 00 in hex gives 54. The range must lie
// inside the buffer.
uint32_t Le(const std::vector<unsigned char>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b[at + size_t(i)];
    }
    return v;
}

}  // namespace

BmpFile ParseBmp(const std::vector<unsigned char>& b, std::string& error) {
    BmpFile f;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        error = "not a BMP file";
        return f;
    }
    const uint32_t dataOffset = Le(b, 10, 4);
    const uint32_t headerSize = Le(b, 14, 4);
    f.width = int(int32_t(Le(b, 18, 4)));
    const int32_t rawHeight = int32_t(Le(b, 22, 4));
    // A negative height marks a file whose top row is stored first.
    f.height = rawHeight < 0 ? -rawHeight : rawHeight;
    f.bitsPerPixel = int(Le(b, 28, 2));
    f.compression = Le(b, 30, 4);
    if (f.compression != 0 || (f.bitsPerPixel != 1 && f.bitsPerPixel != 24)) {
        error = "unsupported depth or compression";
        return f;
    }
    if (f.bitsPerPixel == 1) {
        uint32_t entries = Le(b, 46, 4);
        // Zero stands for the full palette of the depth, which is two colours at one bit.
        if (entries == 0) {
            entries = 2;
        }
        const size_t table = 14 + headerSize;
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t at = table + 4 * i;
            f.palette.push_back({b[at + 2], b[at + 1], b[at]});
        }
    }
    // Rows are padded to whole groups of 4 bytes: 3 pixels of 24 bits need 9 bytes and take 12.
    const size_t rowBytes = ((size_t(f.width) * f.bitsPerPixel + 31) / 32) * 4;
    if (dataOffset + rowBytes * f.height > b.size()) {
        error = "pixel data truncated";
        return f;
    }
    f.pixels.resize(size_t(f.width) * f.height);
    if (f.bitsPerPixel == 1) {
        f.indices.resize(f.pixels.size());
    }
    for (int y = 0; y < f.height; ++y) {
        const int fileRow = rawHeight < 0 ? y : f.height - 1 - y;
        const size_t row = dataOffset + rowBytes * size_t(fileRow);
        for (int x = 0; x < f.width; ++x) {
            const size_t i = size_t(y) * f.width + x;
            if (f.bitsPerPixel == 24) {
                f.pixels[i] = {b[row + 3 * x + 2], b[row + 3 * x + 1], b[row + 3 * x]};
            } else {
                // The leftmost pixel is the highest bit, so x = 10 is bit 5 of the second byte.
                const uint8_t index = (b[row + x / 8] >> (7 - x % 8)) & 1;
                f.indices[i] = index;
                f.pixels[i] = index < f.palette.size() ? f.palette[index] : BmpRgb{1, 2, 3};
            }
        }
    }
    return f;
}
