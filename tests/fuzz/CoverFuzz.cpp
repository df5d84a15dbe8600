// The cover's way from JPEG bytes to the widget's image, in true colour and in 236 colours.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecodedImage.h"
#include "FuzzCheck.h"
#include "JpegPicture.h"

namespace {

void CheckDecoded(const hollow::JpegHeader& header, hollow::JpegColours colours,
                  const hollow::DecodedPicture& picture) {
    FUZZ_CHECK(picture.width == header.width && picture.height == header.height);
    const bool indexed = colours == hollow::JpegColours::kPalette236;
    FUZZ_CHECK(indexed != picture.palette.empty());
    FUZZ_CHECK(picture.palette.size() <= 236);
    const std::size_t pixels =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    FUZZ_CHECK(picture.pixels.size() == pixels * (indexed ? 1 : 3));
    if (indexed) {
        for (const std::uint8_t index : picture.pixels) {
            FUZZ_CHECK(index < picture.palette.size());
        }
    }
    const QImage image = hollow::ToQImage(picture);
    FUZZ_CHECK(image.width() == picture.width && image.height() == picture.height);
    if (pixels > 0) {
        const QRgb first = image.pixel(0, 0);
        const std::uint8_t* rgb =
            indexed ? picture.palette[picture.pixels[0]].data() : picture.pixels.data();
        FUZZ_CHECK(qRed(first) == rgb[0] && qGreen(first) == rgb[1] && qBlue(first) == rgb[2]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const hollow::JpegPicture jpeg(std::vector<std::uint8_t>(data, data + size));
        for (const auto colours :
             {hollow::JpegColours::kTrueColour, hollow::JpegColours::kPalette236}) {
            try {
                CheckDecoded(jpeg.Header(), colours, jpeg.Decode(colours));
            } catch (const hollow::JpegError&) {
                // A damaged picture is reported, which is all the widget needs.
            }
        }
    } catch (const hollow::JpegError&) {
    }
    return 0;
}
