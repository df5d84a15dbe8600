#include "MaskOutline.h"

#include <vector>

namespace hollow {
namespace {

bool IsBlack(QRgb colour) {
    return (colour & 0x00FFFFFFu) == 0;
}

// Adds the runs of black pixels of row y, left to right, as one-row rectangles.
template <typename BlackAt>
void AddRunsOfRow(int width, int y, BlackAt blackAt, std::vector<QRect>& runs) {
    int x = 0;
    while (x < width) {
        if (!blackAt(x)) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && blackAt(x)) {
            ++x;
        }
        runs.emplace_back(start, y, x - start, 1);
    }
}

bool IsOneBitWithItsTwoColours(const QImage& mask) {
    return (mask.format() == QImage::Format_Mono || mask.format() == QImage::Format_MonoLSB) &&
           mask.colorCount() >= 2;
}

}  // namespace

QRegion OutlineFromMask(const QImage& mask) {
    std::vector<QRect> runs;
    // Read once: the scans below visit every pixel, on the way to the first window's building.
    const int width = mask.width();
    const int height = mask.height();
    if (IsOneBitWithItsTwoColours(mask)) {
        // The layout's masks are one bit deep: each bit's colour is looked up once here instead
        // of the whole picture being made 32-bit first (most of the time the outline took).
        const bool black[2] = {IsBlack(mask.color(0)), IsBlack(mask.color(1))};
        const bool leastSignificantFirst = mask.format() == QImage::Format_MonoLSB;
        for (int y = 0; y < height; ++y) {
            const uchar* line = mask.constScanLine(y);
            AddRunsOfRow(
                width, y,
                [&](int x) {
                    const int shift = leastSignificantFirst ? (x & 7) : 7 - (x & 7);
                    return black[(line[x >> 3] >> shift) & 1];
                },
                runs);
        }
    } else {
        const QImage rgb = mask.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            AddRunsOfRow(
                width, y, [&](int x) { return IsBlack(line[x]); }, runs);
        }
    }
    // One-row runs in row order, left to right, are already the banded form a region keeps.
    QRegion outline;
    if (!runs.empty()) {
        outline.setRects(runs.data(), static_cast<int>(runs.size()));
    }
    return outline;
}

}  // namespace hollow
