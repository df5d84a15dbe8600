/*
 * Checks the shape of the window outline stored in the mask picture: its extent, its area, that it
 * is a single piece and that the controls fit in it. The fixture parses the bitmap for each test
 * and insists on 640 x 480, which the fixed loops and index sums in the tests depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "AssetFile.h"
#include "BmpFile.h"
#include "MainWindowLayout.h"

namespace {

class MaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        mask = ParseBmp(ReadAsset("resources/mask.bmp"), error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(mask.width, 640);
        ASSERT_EQ(mask.height, 480);
    }
    // Compares the colour rather than the palette index, so the shape tests hold whatever the
    // palette order, which has a test of its own.
    bool Black(int x, int y) const { return mask.at(x, y) == BmpRgb{0, 0, 0}; }

    BmpFile mask;
};

TEST_F(MaskTest, IsOneBitWithWhiteFirstAndBlackSecond) {
    EXPECT_EQ(mask.bitsPerPixel, 1);
    ASSERT_EQ(mask.palette.size(), 2u);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(mask.palette[0], (BmpRgb{255, 255, 255}));
    EXPECT_EQ(mask.palette[1], (BmpRgb{0, 0, 0}));
}

TEST_F(MaskTest, BlackAreaStaysInsideItsBoundsAndReachesTheBottomRow) {
    // The limits start outside the picture on the opposite side, so the first black pixel sets all
    // four. With no black at all maxY stays -1 and the check for the bottom row fails.
    int minX = 640, maxX = -1, minY = 480, maxY = -1;
    long count = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (Black(x, y)) {
                ++count;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_GE(minX, 4);
    EXPECT_LE(maxX, 635);
    EXPECT_GE(minY, 5);
    EXPECT_EQ(maxY, 479);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
        EXPECT_FALSE(Black(x, y)) << "corner " << x << "," << y;
    }
    // About half the picture is window; far less or far more would not read as this skin.
    EXPECT_GT(count, 640 * 480 * 35 / 100);
    // Of 307200 pixels, the two limits allow between 107520 and 199680.
    EXPECT_LT(count, 640 * 480 * 65 / 100);
}

TEST_F(MaskTest, BlackAreaIsOnePieceWithoutHoles) {
    // Flood the white surround from a corner: every white pixel must be reached, and flooding
    // the black area from the middle must reach every black pixel.
    auto flood = [this](int sx, int sy, bool black) {
        std::vector<bool> seen(640 * 480, false);
        std::vector<std::pair<int, int>> stack{{sx, sy}};
        // A pixel is marked when it is pushed, not when it is popped, so it enters the stack once
        // and is counted once.
        seen[size_t(sy) * 640 + sx] = true;
        long reached = 0;
        while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            ++reached;
            // Only the four direct neighbours count, so areas that touch just at a corner are
            // separate pieces.
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                // The bounds come first because the later conditions index the picture with these
                // coordinates.
                if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < 640 && ny[k] < 480 &&
                    !seen[size_t(ny[k]) * 640 + nx[k]] && Black(nx[k], ny[k]) == black) {
                    seen[size_t(ny[k]) * 640 + nx[k]] = true;
                    stack.push_back({nx[k], ny[k]});
                }
            }
        }
        return reached;
    };
    long black = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            black += Black(x, y) ? 1 : 0;
        }
    }
    // The flood counts its starting pixel without looking at its colour, so that has to be settled
    // beforehand.
    ASSERT_TRUE(Black(320, 200));
    EXPECT_EQ(flood(320, 200, true), black);
    EXPECT_EQ(flood(0, 0, false), 640L * 480 - black);
}

// Right and bottom edges are exclusive: a control at left 400 with width 65 covers columns 400 to
// 464.
TEST_F(MaskTest, EveryControlLiesWhollyInsideTheBlackArea) {
    for (const hollow::layout::ControlPlace& c : hollow::layout::kMainWindowControls) {
        int outside = 0;
        for (int y = c.top; y < c.top + c.height; ++y) {
            for (int x = c.left; x < c.left + c.width; ++x) {
                outside += Black(x, y) ? 0 : 1;
            }
        }
        EXPECT_EQ(outside, 0) << c.name << " has pixels outside the outline";
    }
}

}  // namespace
