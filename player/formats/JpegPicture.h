#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace hollow {

// A failure reported by libjpeg; what() reads "JPEG error #<code>" with the library's message code.
class JpegError : public std::runtime_error {
  public:
    explicit JpegError(int messageCode);
    int messageCode() const { return messageCode_; }

  private:
    int messageCode_;
};

// What the stream's header says, known before any pixel is decoded.
struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
    int colourSpace = 0;  // libjpeg's J_COLOR_SPACE of the stream
    bool progressive = false;
};

enum class JpegColours {
    kTrueColour,  // 24-bit RGB
    kPalette236,  // the library's two-pass quantiser, 236 colours, Floyd-Steinberg dithering
};

// Decoded pixels, rows top to bottom without padding: three bytes (R, G, B) per pixel, or one
// palette index per pixel when the palette is not empty.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::array<std::uint8_t, 3>> palette;
};

// A JPEG held in memory. Only its header is read on construction; pixels are decoded when asked,
// at full scale with the accurate integer inverse DCT and smooth chroma upsampling. Library
// errors become JpegError, warnings are ignored.
class JpegPicture {
  public:
    // The most pixels Decode will take on (16 megapixels, far beyond any cover): a header may
    // claim up to 65500 x 65500, whose pixels alone would need 12 GB.
    static constexpr long long kLargestPixels = 4096LL * 4096LL;

    explicit JpegPicture(std::vector<std::uint8_t> bytes);

    const JpegHeader& Header() const { return header_; }
    // Throws JpegError with libjpeg's JERR_IMAGE_TOO_BIG for more than kLargestPixels pixels.
    DecodedPicture Decode(JpegColours colours) const;
    // How many decodes have run, so callers that promise to decode once can be held to it.
    int DecodeCount() const { return decodeCount_; }

  private:
    std::vector<std::uint8_t> bytes_;
    JpegHeader header_;
    mutable int decodeCount_ = 0;
};

}  // namespace hollow
