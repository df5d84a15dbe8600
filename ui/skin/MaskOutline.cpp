#include "MaskOutline.h"

#include <vector>

namespace hollow {

QRegion OutlineFromMask(const QImage& mask) {
    const QImage rgb = mask.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> runs;
    // Read once: the scan below visits every pixel, on the way to the first window's building.
    const int width = rgb.width();
    const int height = rgb.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int x = 0;
        while (x < width) {
            if ((line[x] & 0x00FFFFFFu) != 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (line[x] & 0x00FFFFFFu) == 0) {
                ++x;
            }
            runs.emplace_back(start, y, x - start, 1);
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
