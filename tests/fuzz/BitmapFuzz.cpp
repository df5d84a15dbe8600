// The skin's bitmaps as the main window reads them at start-up: decoded by Qt, made 32-bit for
// painting, and the mask turned into the window's outline.
#include <QByteArray>
#include <QImage>
#include <QRegion>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "MaskOutline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image = QImage::fromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        "BMP");
    if (image.isNull()) {
        return 0;
    }
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    FUZZ_CHECK(picture.size() == image.size());
    const QRegion outline = hollow::OutlineFromMask(image);
    FUZZ_CHECK(image.rect().contains(outline.boundingRect()) || outline.isEmpty());
    // Every pixel's place in the outline agrees with its colour, along the first row and column.
    for (int x = 0; x < picture.width(); ++x) {
        FUZZ_CHECK(outline.contains(QPoint(x, 0)) == ((picture.pixel(x, 0) & 0xFFFFFFu) == 0));
    }
    for (int y = 0; y < picture.height(); ++y) {
        FUZZ_CHECK(outline.contains(QPoint(0, y)) == ((picture.pixel(0, y) & 0xFFFFFFu) == 0));
    }
    return 0;
}
