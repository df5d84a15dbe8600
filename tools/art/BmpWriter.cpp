/*
 * Turns pictures into the bytes of uncompressed Windows bitmaps in memory. Both encoders work out
 * the padded row length first, let one shared helper write the two headers, then append the pixel
 * rows from the bottom of the picture to the top. Numbers are split into bytes by shifting, so the
 * result does not depend on the machine's own byte order.
 */
#include "BmpWriter.h"

namespace hollow::art {

namespace {

// 96 pixels per inch, the density the window layout is designed for.
constexpr uint32_t kPixelsPerMetre = 3780;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// Writes the 14-byte file header and the 40-byte info header. The pixel offset already counts 4
// bytes per palette entry, 54 + 8 = 62 for two, so the caller must append exactly that palette
// next.
void PutHeaders(std::vector<uint8_t>& out, int width, int height, int bitsPerPixel,
                uint32_t paletteEntries, uint32_t rowBytes) {
    const uint32_t dataOffset = 14 + 40 + 4 * paletteEntries;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + imageBytes);
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));  // positive: bottom row first
    Put16(out, 1);
    Put16(out, uint32_t(bitsPerPixel));
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, paletteEntries);
    Put32(out, 0);
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const RgbImage& image) {
    // Rows are padded to a multiple of 4 bytes: 409 pixels take 1227 bytes, stored as 1228.
    const uint32_t rowBytes = (uint32_t(image.width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.reserve(54 + rowBytes * image.height);
    PutHeaders(out, image.width, image.height, 24, 0, rowBytes);
    for (int y = image.height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

std::vector<uint8_t> EncodeBmp1(int width, int height, const std::vector<bool>& black) {
    const uint32_t rowBytes = ((uint32_t(width) + 31) / 32) * 4;
    std::vector<uint8_t> out;
    PutHeaders(out, width, height, 1, 2, rowBytes);
    Put32(out, 0x00ffffff);  // index 0: white
    Put32(out, 0x00000000);  // index 1: black
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            if (black[size_t(y) * width + x]) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace hollow::art
