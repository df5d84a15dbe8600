#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "AssetFile.h"
#include "BmpFile.h"
#include "MainWindowLayout.h"

namespace {

// Relative luminance of an sRGB colour, as used for contrast ratios.
double Luminance(BmpRgb c) {
    auto channel = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

class SkinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        skin = ParseBmp(ReadAsset("resources/skin.bmp"), error);
        ASSERT_EQ(error, "");
        mask = ParseBmp(ReadAsset("resources/mask.bmp"), error);
        ASSERT_EQ(error, "");
    }
    BmpFile skin;
    BmpFile mask;
};

TEST_F(SkinTest, Is640By480With24Bits) {
    EXPECT_EQ(skin.width, 640);
    EXPECT_EQ(skin.height, 480);
    EXPECT_EQ(skin.bitsPerPixel, 24);
}

TEST_F(SkinTest, IsFlatGreenExactlyWhereTheMaskIsWhite) {
    ASSERT_EQ(skin.width, mask.width);
    ASSERT_EQ(skin.height, mask.height);
    const BmpRgb green{0, 255, 0};
    int wrong = 0;
    for (int y = 0; y < skin.height && wrong < 10; ++y) {
        for (int x = 0; x < skin.width && wrong < 10; ++x) {
            const bool visible = mask.at(x, y) == BmpRgb{0, 0, 0};
            if (visible == (skin.at(x, y) == green)) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << y
                              << (visible ? " is green inside the outline"
                                          : " is not green outside the outline");
            }
        }
    }
}

TEST_F(SkinTest, SilverTextIsReadableOnEveryLabelPlace) {
    // Silver on the brightest pixel behind each label must still reach a 4.5:1 contrast.
    const double silver = Luminance({192, 192, 192});
    for (const hollow::layout::ControlPlace& c : hollow::layout::kMainWindowControls) {
        if (std::string_view(c.widgetClass) != "TSkinLabel") {  // no text of its own
            continue;
        }
        double brightest = 0.0;
        for (int y = c.top; y < c.top + c.height; ++y) {
            for (int x = c.left; x < c.left + c.width; ++x) {
                brightest = std::max(brightest, Luminance(skin.at(x, y)));
            }
        }
        EXPECT_GE((silver + 0.05) / (brightest + 0.05), 4.5) << c.name;
    }
}

}  // namespace
