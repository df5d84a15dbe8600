#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <cstdio>

#include "JpegPicture.h"
#include "TestJpeg.h"

namespace hollow {
namespace {

class JpegPictureTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        jpeg_ = new std::vector<std::uint8_t>(test::MakeTestJpeg(409, 529));
        path_ = new std::string("/tmp/jpeg-test-" + std::to_string(getpid()) + ".jpg");
        ASSERT_TRUE(test::WriteFile(*path_, *jpeg_));
    }
    static void TearDownTestSuite() {
        std::remove(path_->c_str());
        delete path_;
        delete jpeg_;
    }

    static std::vector<std::uint8_t>* jpeg_;
    static std::string* path_;
};

std::vector<std::uint8_t>* JpegPictureTest::jpeg_ = nullptr;
std::string* JpegPictureTest::path_ = nullptr;

TEST_F(JpegPictureTest, HeaderIsReadWithoutDecoding) {
    const JpegPicture picture(*jpeg_);
    EXPECT_EQ(picture.Header().width, 409);
    EXPECT_EQ(picture.Header().height, 529);
    EXPECT_EQ(picture.Header().components, 3);
    EXPECT_EQ(picture.Header().colourSpace, JCS_YCbCr);
    EXPECT_FALSE(picture.Header().progressive);
    EXPECT_EQ(picture.DecodeCount(), 0);
}

TEST_F(JpegPictureTest, TrueColourEqualsDjpegIntegerDct) {
    const JpegPicture picture(*jpeg_);
    const DecodedPicture decoded = picture.Decode(JpegColours::kTrueColour);
    int width = 0;
    int height = 0;
    const auto expected = test::DecodeWithDjpeg(*path_, "-dct int", &width, &height);
    ASSERT_FALSE(expected.empty()) << "djpeg failed";
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    EXPECT_TRUE(decoded.palette.empty());
    EXPECT_TRUE(decoded.pixels == expected);
    EXPECT_EQ(picture.DecodeCount(), 1);
}

// The few-colours path: 236 colours from the two-pass quantiser with Floyd-Steinberg dithering,
// the same picture djpeg draws with those settings.
TEST_F(JpegPictureTest, PaletteOf236ColoursMatchesDjpeg) {
    const DecodedPicture decoded = JpegPicture(*jpeg_).Decode(JpegColours::kPalette236);
    ASSERT_EQ(decoded.palette.size(), 236u);
    ASSERT_EQ(decoded.pixels.size(), 409u * 529u);
    std::set<std::uint8_t> used(decoded.pixels.begin(), decoded.pixels.end());
    EXPECT_LT(*used.rbegin(), 236);
    EXPECT_GT(used.size(), 200u);

    int width = 0;
    int height = 0;
    const auto expected =
        test::DecodeWithDjpeg(*path_, "-dct int -colors 236 -dither fs", &width, &height);
    ASSERT_EQ(expected.size(), decoded.pixels.size() * 3);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
        const auto& colour = decoded.palette[decoded.pixels[i]];
        for (std::size_t c = 0; c < 3; ++c) {
            mismatches += colour[c] != expected[i * 3 + c];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(JpegPictureTest, DamageGivesTheLibraryMessageCode) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int code;
    };
    const std::vector<Case> headerCases = {
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, JERR_NO_SOI},
        {"no image", {0xFF, 0xD8, 0xFF, 0xD9}, JERR_NO_IMAGE},
        {"zero height", test::WithZeroHeight(*jpeg_), JERR_EMPTY_IMAGE},
    };
    for (const Case& c : headerCases) {
        try {
            JpegPicture picture(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JpegError& error) {
            EXPECT_EQ(error.messageCode(), c.code) << c.name;
            EXPECT_EQ(std::string(error.what()), "JPEG error #" + std::to_string(c.code)) << c.name;
        }
    }

    // The header of this one is fine: the fault only shows when the pixels are decoded.
    const JpegPicture picture(test::WithUndefinedHuffmanTable(*jpeg_));
    EXPECT_EQ(picture.Header().width, 409);
    try {
        picture.Decode(JpegColours::kTrueColour);
        ADD_FAILURE() << "no error";
    } catch (const JpegError& error) {
        EXPECT_EQ(std::string(error.what()), "JPEG error #" + std::to_string(JERR_NO_HUFF_TABLE));
    }
}

// A truncated stream only makes the library warn; warnings are ignored and the rest comes out.
TEST_F(JpegPictureTest, TruncatedDataOnlyWarns) {
    std::vector<std::uint8_t> half(jpeg_->begin(), jpeg_->begin() + jpeg_->size() / 2);
    const DecodedPicture decoded = JpegPicture(half).Decode(JpegColours::kTrueColour);
    EXPECT_EQ(decoded.width, 409);
    EXPECT_EQ(decoded.pixels.size(), 409u * 529u * 3u);
}

}  // namespace
}  // namespace hollow
