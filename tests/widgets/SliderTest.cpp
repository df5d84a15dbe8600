/*
 * Tests the slider widget at three levels: the rounding helper its geometry rests on, the mapping
 * between position and thumb place in both directions, and the pixels it paints. Each test builds
 * its own slider, so tests share no state and can run in any order. The usual path is to apply a
 * fixed setup, write limits and position, then check the reported position and thumb edge and
 * compare a rendering with an independently computed picture. Tests of mouse, keyboard and repaint
 * behaviour mostly put the slider in a parent window and wait until it is exposed before sending
 * input or counting paints.
 */
#include <QTest>
#include <algorithm>

#include "MeterMath.h"
#include "PaintProbe.h"
#include "PixelCheck.h"
#include "TVrSlider.h"

namespace {

// Leaves the limits at their defaults, which tests relying on 0 to 100 need. The width of 113
// matters to the expected numbers: the thumb's left edge then runs from 3 to 104, a travel of 101
// pixels, and since that is odd, the middle of an even range falls on a half pixel.
void SetUpAsInWindow(TVrSlider& slider) {
    slider.setOrientation(TVrSlider::voHorizontal);
    slider.setThumbStates(2);
    slider.setKeyIncrement(1);
    slider.setBorderColor(kBlack);
    slider.setPaletteLow(kBlack);
    slider.setPaletteHigh(kOlive);
    slider.setOuterOutline(TVrSlider::osNone);
    slider.resize(113, 9);
}

// The 113 x 9 picture with the thumb's left edge at `thumb`: black frame, marks at odd x that
// are olive left of the thumb's centre, and the thumb's white-silver-silver-white over all rows.
QColor ExpectedSliderPixel(int x, int y, int thumb) {
    static const QColor thumbColumns[4] = {kWhite, kSilver, kSilver, kWhite};
    // Tested before the frame, because the thumb covers rows 0 and 8 as well. The thumb strip is
    // six columns wide, from thumb to thumb + 5, but its outer two are transparent and so fall
    // through to the track rules below.
    if (x >= thumb + 1 && x <= thumb + 4) {
        return thumbColumns[x - thumb - 1];
    }
    if (x == 0 || x == 112 || y == 0 || y == 8) {
        return kBlack;
    }
    // With the thumb at 53 the limit is 56, so the mark at 53 shows olive through the transparent
    // first column, and the next visible mark, at 59, is black.
    if (x % 2 == 1 && x < thumb + 3) {
        return kOlive;
    }
    return kBlack;
}

struct Writes {
    int min;
    int max;
    int position;
};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", so the two names of such a pair must change together. QFETCH looks columns up by
// name and type, which must match addColumn exactly.
class SliderTest : public QObject {
    Q_OBJECT

  private slots:
    void roundsHalvesToEven_data() {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("rounded");
        // This is 505 / 10, the same quotient the slider meets with a travel of 101 at position 5
        // of 10.
        QTest::addRow("50.5") << qint64{101 * 5} << qint64{10} << qint64{50};
        QTest::addRow("51.5") << qint64{103} << qint64{2} << qint64{52};
        QTest::addRow("0.5") << qint64{1} << qint64{2} << qint64{0};
        QTest::addRow("1.5") << qint64{3} << qint64{2} << qint64{2};
        QTest::addRow("-0.5") << qint64{-1} << qint64{2} << qint64{0};
        QTest::addRow("-1.5") << qint64{-3} << qint64{2} << qint64{-2};
        // The sign may sit in the denominator: 5 / -2 is -2.5, halfway between -3 and -2, and the
        // even neighbour is -2.
        QTest::addRow("-2.5 negative denominator") << qint64{5} << qint64{-2} << qint64{-2};
        QTest::addRow("0.51") << qint64{51} << qint64{100} << qint64{1};
        QTest::addRow("-0.49") << qint64{-49} << qint64{100} << qint64{0};
    }

    void roundsHalvesToEven() {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, rounded);
        QCOMPARE(vrmath::RoundHalfEven(numerator, denominator), rounded);
    }

    // The expected thumb is 3 + round(101 * (position - min) / (max - min)), with halves going to
    // the even number. For max 3 and position 2 that is 3 + round(67.33) = 70. Two cases have no
    // usable quotient: equal limits put the thumb at the near end, and a maximum below the minimum
    // puts it at the far end.
    void thumbPlaces_data() {
        QTest::addColumn<QVector<int>>("writes");  // min, max, position, in that order
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("thumb");
        QTest::addRow("start") << QVector<int>{0, 100, 0} << 0 << 3;
        QTest::addRow("max 10 pos 5 halves to even") << QVector<int>{0, 10, 5} << 5 << 53;
        QTest::addRow("max 2 pos 1") << QVector<int>{0, 2, 1} << 1 << 53;
        QTest::addRow("max 202 pos 3: 1.5 up to 2") << QVector<int>{0, 202, 3} << 3 << 5;
        QTest::addRow("max 202 pos 1: 0.5 down to 0") << QVector<int>{0, 202, 1} << 1 << 3;
        QTest::addRow("max 3 pos 2") << QVector<int>{0, 3, 2} << 2 << 70;
        QTest::addRow("last of 4 orders") << QVector<int>{0, 4, 3} << 3 << 79;
        QTest::addRow("at max") << QVector<int>{0, 10, 10} << 10 << 104;
        QTest::addRow("limits equal") << QVector<int>{0, 0, 0} << 0 << 3;
        QTest::addRow("position above max clamps") << QVector<int>{0, 10, 50} << 10 << 104;
        QTest::addRow("position below min clamps") << QVector<int>{0, 10, -3} << 0 << 3;
        QTest::addRow("max below min: far end") << QVector<int>{0, -1, 0} << -1 << 104;
        QTest::addRow("min 10 max 20 pos 15") << QVector<int>{10, 20, 15} << 15 << 53;
    }

    void thumbPlaces() {
        QFETCH(QVector<int>, writes);
        QFETCH(int, position);
        QFETCH(int, thumb);
        TVrSlider slider;
        SetUpAsInWindow(slider);
        slider.setMinValue(writes[0]);
        slider.setMaxValue(writes[1]);
        // Written after both limits, so that it is clamped against the row's own range and not the
        // default one.
        slider.setPosition(writes[2]);
        QCOMPARE(slider.position(), position);
        QCOMPARE(slider.thumbX(), thumb);
        // Checks the painted thumb as well as the reported one, so the two cannot drift apart
        // unnoticed.
        const QString mismatch = FirstPixelMismatch(RenderAtUnitScale(slider), [&](int x, int y) {
            return ExpectedSliderPixel(x, y, thumb);
        });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A new song with fewer orders than the playing position pulls the thumb to the end at once.
    void maxBelowPositionMovesThumbToTheEnd() {
        TVrSlider slider;
        SetUpAsInWindow(slider);
        slider.setPosition(50);
        // Relies on the default range of 0 to 100: 101 * 50 / 100 = 50.5 rounds to 50, plus the
        // offset of 3.
        QCOMPARE(slider.thumbX(), 53);
        slider.setMaxValue(20);
        QCOMPARE(slider.position(), 20);
        QCOMPARE(slider.thumbX(), 104);
        slider.setMaxValue(-1);  // an unknown module's order count
        QCOMPARE(slider.position(), -1);
        QCOMPARE(slider.thumbX(), 104);
        slider.setMaxValue(40);  // raising the maximum leaves the position alone
        QCOMPARE(slider.position(), -1);
        // The value equals the stored position, yet it must still be clamped to the range 0 to 40.
        // A setter that returned early on an unchanged value before clamping would leave -1 in
        // place.
        slider.setPosition(-1);
        QCOMPARE(slider.position(), 0);
    }

    void repaintsOnlyWhenTheThumbMoves() {
        QWidget window;
        window.resize(150, 40);
        TVrSlider slider(&window);
        SetUpAsInWindow(slider);
        slider.setMaxValue(1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&slider);
        // Drops the paints caused by showing the window, so that the counts below come from the
        // writes alone.
        probe.settle();

        slider.setPosition(0);  // same value
        slider.setMaxValue(1000);
        slider.setPosition(1);  // 0.101 px: the thumb stays put
        // One flush covers all three writes above, so a repaint asked for by any of them would
        // show in the count.
        probe.flush();
        QCOMPARE(probe.count, 0);
        slider.setPosition(500);
        probe.flush();
        QCOMPARE(probe.count, 1);
    }

    void dragFollowsThePointer() {
        QWidget window;
        window.resize(150, 40);
        TVrSlider slider(&window);
        SetUpAsInWindow(slider);
        slider.setMaxValue(10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Grab the thumb 5 px right of its left edge: the edge then keeps 5 px left of the pointer.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(8, 4));
        QVERIFY(slider.dragging());
        struct Step {
            int pointerX;
            int position;
            int thumb;
        };
        // Each pointer x less the grab offset of 5 gives the wanted edge, which is converted to a
        // position, and the thumb then snaps to that position's own place. Pointer 69 wants edge
        // 64: 61 * 10 / 101 = 6.04 gives position 6. Pointer 60 wants edge 55, but position 5
        // holds the thumb at 53. The steps to 300 and -40 overshoot both ends, and the last step
        // shows that the grab offset survives the clamping.
        for (const Step& s : {Step{58, 5, 53}, Step{60, 5, 53}, Step{69, 6, 64}, Step{300, 10, 104},
                              Step{-40, 0, 3}, Step{21, 1, 13}}) {
            QTest::mouseMove(&slider, QPoint(s.pointerX, 4));
            QCOMPARE(slider.position(), s.position);
            QCOMPARE(slider.thumbX(), s.thumb);
        }
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(21, 4));
        QVERIFY(!slider.dragging());
        // With the drag still active this move would give 72 * 10 / 101 = 7.13, so position 7;
        // after the release it must change nothing.
        QTest::mouseMove(&slider, QPoint(80, 4));
        QCOMPARE(slider.position(), 1);
    }

    // With an even travel the pointer can land exactly halfway between two positions.
    void dragConvertsBackWithHalvesToEven() {
        TVrSlider slider;
        SetUpAsInWindow(slider);
        slider.resize(114, 9);  // travel 102
        slider.setMaxValue(3);  // 34 px per step
        QCOMPARE(slider.travel(), 102);
        // Pressing exactly on the thumb's left edge makes the grab offset 0, so the pointer's
        // distance from x = 3 is the distance travelled.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(3, 4));
        QTest::mouseMove(&slider, QPoint(3 + 17, 4));  // 0.5
        QCOMPARE(slider.position(), 0);
        QTest::mouseMove(&slider, QPoint(3 + 51, 4));  // 1.5
        QCOMPARE(slider.position(), 2);
        // 85 / 34 = 2.5 goes down to 2 while 1.5 went up to 2, which tells rounding to even from
        // rounding halves up.
        QTest::mouseMove(&slider, QPoint(3 + 85, 4));  // 2.5
        QCOMPARE(slider.position(), 2);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(3 + 85, 4));
    }

    // Every press on the slider is its own; only a left press on the thumb strip does anything.
    void pressesStayWithTheSlider_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("drags");
        QTest::addRow("left on thumb") << int(Qt::LeftButton) << QPoint(55, 0) << true;
        QTest::addRow("left on thumb edge") << int(Qt::LeftButton) << QPoint(58, 8) << true;
        QTest::addRow("left beside, right") << int(Qt::LeftButton) << QPoint(59, 4) << false;
        QTest::addRow("left beside, left") << int(Qt::LeftButton) << QPoint(52, 4) << false;
        QTest::addRow("left on the frame far away")
            << int(Qt::LeftButton) << QPoint(110, 0) << false;
        QTest::addRow("right on thumb") << int(Qt::RightButton) << QPoint(55, 4) << false;
    }

    void pressesStayWithTheSlider() {
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(bool, drags);
        PressCountingParent window;
        window.resize(150, 40);
        TVrSlider slider(&window);
        SetUpAsInWindow(slider);
        slider.setMaxValue(10);
        slider.setPosition(5);  // thumb strip x = 53..58
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mousePress(&slider, Qt::MouseButton(button), {}, at);
        QCOMPARE(slider.dragging(), drags);
        QTest::mouseMove(&slider, at + QPoint(30, 0));
        QTest::mouseRelease(&slider, Qt::MouseButton(button), {}, at + QPoint(30, 0));
        QCOMPARE(window.presses, 0);
        // Both dragging rows end at the same place, because the grab offset cancels out: the edge
        // moves from 53 to 83, and 80 * 10 / 101 = 7.92 rounds to 8.
        QCOMPARE(slider.position(), drags ? 8 : 5);
        QCOMPARE(slider.cursor().shape(), Qt::ArrowCursor);
    }

    void neverTakesTheKeyboard() {
        QWidget window;
        window.resize(150, 40);
        TVrSlider slider(&window);
        SetUpAsInWindow(slider);
        slider.setMaxValue(10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At position 0 the thumb strip covers x = 3 to 8, so this click grabs and releases the
        // thumb without moving it. Even that must not give the slider focus.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(5, 4));
        QVERIFY(!slider.hasFocus());
        // The keys are sent straight to the slider, focused or not; handling either one would move
        // the position off 0.
        QTest::keyClick(&slider, Qt::Key_Right);
        QTest::keyClick(&slider, Qt::Key_End);
        QCOMPARE(slider.position(), 0);
    }

    // Without the solid fill the window shows between the marks; frame, marks and thumb stay.
    void withoutSolidFillTheWindowShowsThrough() {
        QWidget window;
        window.resize(150, 40);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::blue);
        window.setPalette(palette);
        TVrSlider slider(&window);
        SetUpAsInWindow(slider);
        slider.setSolidFill(false);
        slider.setMaxValue(10);
        slider.setPosition(5);
        // Grabs the window rather than the slider, so that the parent's blue background lies
        // beneath whatever the slider leaves unpainted.
        const QImage image = window.grab().toImage();
        QCOMPARE(image.pixelColor(2, 4), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(1, 4), kOlive);
        QCOMPARE(image.pixelColor(59, 4), kBlack);  // an unlit mark
        QCOMPARE(image.pixelColor(60, 0), kBlack);  // the frame
        QCOMPARE(image.pixelColor(54, 4), kWhite);
        QCOMPARE(image.pixelColor(58, 4), QColor(Qt::blue));  // transparent thumb column
    }

    // Outline outside, border inside it, track within both; where the rings meet across a narrow
    // slider they leave no track. The thumb is all black (transparent) and the marks are in the
    // track's colour, so the rings alone tell the picture apart.
    void outlineAndBorderNest_data() {
        QTest::addColumn<bool>("outline");
        QTest::addColumn<int>("border");
        QTest::addColumn<QSize>("size");
        QTest::addRow("outline and border 2") << true << 2 << QSize(40, 9);
        QTest::addRow("border 1 alone") << false << 1 << QSize(40, 9);
        QTest::addRow("outline alone") << true << 0 << QSize(40, 9);
        // At height 6 no pixel is more than 2 from an edge, so the outline takes distance 0, the
        // border takes 1 and 2, and nothing remains for the track. At height 9 rows 3 to 5 remain.
        QTest::addRow("rings meet: no track") << true << 2 << QSize(40, 6);
    }

    void outlineAndBorderNest() {
        QFETCH(bool, outline);
        QFETCH(int, border);
        QFETCH(QSize, size);
        TVrSlider slider;
        QImage blackThumb(4, 4, QImage::Format_ARGB32);
        blackThumb.fill(Qt::black);
        slider.setThumb(blackThumb);
        slider.setColor(kLime);
        slider.setPaletteLow(kLime);
        slider.setPaletteHigh(kLime);
        slider.setOutlineColor(kRed);
        slider.setBorderColor(kYellow);
        slider.setOuterOutline(outline ? TVrSlider::osOuter : TVrSlider::osNone);
        slider.setBorderWidth(border);
        slider.resize(size);
        const QImage image = RenderAtUnitScale(slider);
        const int outlineWidth = outline ? 1 : 0;
        const QString mismatch = FirstPixelMismatch(image, [&](int x, int y) {
            // The distance to the nearest edge numbers the nested rings from the outside in,
            // starting at 0, which makes one rule serve sides and corners alike.
            const int fromEdge = std::min({x, y, size.width() - 1 - x, size.height() - 1 - y});
            if (fromEdge < outlineWidth) {
                return kRed;
            }
            return fromEdge < outlineWidth + border ? kYellow : kLime;
        });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void doubleDensityIsSharp() {
        TVrSlider slider;
        SetUpAsInWindow(slider);
        slider.setMaxValue(10);
        slider.setPosition(7);
        const QImage unit = RenderAtUnitScale(slider);
        QImage dense(226, 18, QImage::Format_RGB32);
        dense.setDevicePixelRatio(2);
        dense.fill(Qt::magenta);
        slider.render(&dense);
        // Integer division maps each 2 x 2 block to one pixel of the unit picture: dense x 148 and
        // 149 both compare with x = 74, the thumb's edge at position 7. A smoothed or half-pixel
        // edge would differ within its block.
        const QString mismatch =
            FirstPixelMismatch(dense, [&](int x, int y) { return unit.pixelColor(x / 2, y / 2); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_MAIN(SliderTest)
#include "SliderTest.moc"
