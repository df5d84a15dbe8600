// The skin's bitmaps as the main window reads them at start-up: decoded by Qt, made 32-bit for
// painting, and the mask turned into the window's outline.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QRegion>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "MaskOutline.h"

namespace {

// The skin is a window on a screen (640 x 480 as designed); a bitmap with a side longer than
// this is never one, and is refused from its header alone, as the module reader refuses files
// far beyond any song. Decoding and outlining a picture of tens of millions of pixels takes
// seconds under the sanitizers and would only stall the search.
constexpr int kLongestSkinSide = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    reader.setAutoDetectImageFormat(false);
    const QSize claimed = reader.size();
    if (claimed.width() > kLongestSkinSide || claimed.height() > kLongestSkinSide) {
        return 0;
    }
    const QImage image = reader.read();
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
