#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <memory>

#include "OwnWindowWriter.h"
#include "PaintProbe.h"
#include "PixelCheck.h"
#include "Platform.h"
#include "TVrLevelBar.h"

namespace {

// The meter as the main window sets it up: only the stored settings are written.
void SetUpAsInWindow(TVrLevelBar& bar, TVrLevelBar::VrProgressStyle style) {
    bar.setOrientation(TVrLevelBar::voHorizontal);
    bar.setPalette1Low(kBlack);
    bar.setPalette1High(kLime);
    bar.setPalette2Low(kBlack);
    bar.setPalette2High(kYellow);
    bar.setPalette3Low(kBlack);
    bar.setPalette3High(kRed);
    bar.setProgressStyle(style);
    bar.setInnerSpace(0);
    bar.resize(65, 8);
}

// What a 65 x 8 meter must show: segments at odd x inside a one-pixel black frame, numbered
// from the anchored end, zones 19 / 8 / 5, floor(P * 32 / 100) lit after clamping P to 0..100.
QColor ExpectedLevelPixel(int x, int y, bool anchoredLeft, int written) {
    if (x < 1 || x > 63 || y < 1 || y > 6 || x % 2 == 0) {
        return kBlack;
    }
    const int segment = anchoredLeft ? (x - 1) / 2 + 1 : (63 - x) / 2 + 1;
    const int clamped = std::min(std::max(written, 0), 100);
    const int lit = clamped * 32 / 100;
    if (segment > lit) {
        return kBlack;
    }
    return segment <= 19 ? kLime : segment <= 27 ? kYellow : kRed;
}

// A window of the control's own, as the platform would give it: what is put lands in `shown`.
class RecordingWriter final : public OwnWindowWriter {
  public:
    RecordingWriter(QImage& shown, int& sends) : shown_(shown), sends_(sends) {}
    void Put(const QImage& picture, const QRect& area) override {
        QPainter painter(&shown_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area, picture, area);
    }
    void Send() const override { ++sends_; }

  private:
    QImage& shown_;
    int& sends_;
};

}  // namespace

class LevelBarTest : public QObject {
    Q_OBJECT

  private slots:
    void picture_data() {
        QTest::addColumn<bool>("anchoredLeft");
        QTest::addColumn<int>("position");
        for (bool left : {true, false}) {
            const char* name = left ? "psBottomLeft" : "psTopRight";
            for (int p : {0, 3, 4, 5, 50, 59, 60, 61, 84, 85, 99, 100, 1000, 65535, -7}) {
                QTest::addRow("%s %d", name, p) << left << p;
            }
        }
    }

    void picture() {
        QFETCH(bool, anchoredLeft);
        QFETCH(int, position);
        TVrLevelBar bar;
        SetUpAsInWindow(bar, anchoredLeft ? TVrLevelBar::psBottomLeft : TVrLevelBar::psTopRight);
        bar.setPosition(position);
        const QImage image = RenderAtUnitScale(bar);
        QCOMPARE(image.size(), QSize(65, 8));
        const QString mismatch = FirstPixelMismatch(
            image, [&](int x, int y) { return ExpectedLevelPixel(x, y, anchoredLeft, position); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The worked examples: one light at the anchored end for 4, all 32 with five red for 1000.
    void examples() {
        TVrLevelBar right;
        SetUpAsInWindow(right, TVrLevelBar::psBottomLeft);
        right.setPosition(4);
        QImage image = RenderAtUnitScale(right);
        QCOMPARE(image.pixelColor(1, 3), kLime);
        QCOMPARE(image.pixelColor(3, 3), kBlack);

        TVrLevelBar left;
        SetUpAsInWindow(left, TVrLevelBar::psTopRight);
        left.setPosition(4);
        image = RenderAtUnitScale(left);
        QCOMPARE(image.pixelColor(63, 3), kLime);
        QCOMPARE(image.pixelColor(61, 3), kBlack);

        right.setPosition(1000);
        QCOMPARE(right.position(), 100);
        QCOMPARE(right.litSegments(), 32);
        image = RenderAtUnitScale(right);
        int red = 0;
        for (int x = 1; x <= 63; x += 2) {
            red += image.pixelColor(x, 1) == kRed ? 1 : 0;
        }
        QCOMPARE(red, 5);
        QCOMPARE(image.pixelColor(63, 6), kRed);
        QCOMPARE(image.pixelColor(53, 6), kYellow);  // segment 27
        QCOMPARE(image.pixelColor(37, 6), kLime);    // segment 19

        right.setPosition(50);
        QCOMPARE(right.litSegments(), 16);
    }

    void rangeAndZonesFollowSettings() {
        TVrLevelBar bar;
        SetUpAsInWindow(bar, TVrLevelBar::psBottomLeft);
        bar.setMinValue(10);
        QCOMPARE(bar.position(), 10);  // raised to the new minimum
        bar.setMaxValue(5);
        bar.setPosition(7);
        QCOMPARE(bar.position(), 5);  // inverted range: the maximum wins

        // A vertical meter fills from the bottom for psBottomLeft.
        TVrLevelBar vertical;
        vertical.setOrientation(TVrLevelBar::voVertical);
        vertical.resize(8, 65);
        vertical.setPosition(4);
        const QImage image = RenderAtUnitScale(vertical);
        QCOMPARE(image.pixelColor(3, 63), kLime);
        QCOMPARE(image.pixelColor(3, 61), kBlack);
    }

    // The tick writes every value every time: only a change in what is lit may cost a repaint.
    void repaintsOnlyWhenThePictureChanges() {
        QWidget window;
        window.resize(100, 40);
        TVrLevelBar bar(&window);
        SetUpAsInWindow(bar, TVrLevelBar::psBottomLeft);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&bar);
        probe.settle();

        bar.setPosition(50);
        probe.flush();
        QCOMPARE(probe.count, 1);

        struct Write {
            int value;
            const char* why;
        };
        for (const Write& w : {Write{50, "same value"}, Write{51, "still 16 lit"},
                               Write{1000, "changes"}, Write{2000, "clamped to the same 100"}}) {
            probe.settle();
            bar.setPosition(w.value);
            probe.flush();
            const int expected = QByteArray(w.why) == "changes" ? 1 : 0;
            QVERIFY2(probe.count == expected, w.why);
        }
    }

    // A new level repaints only the segments that went on or off, and the screen then shows the
    // whole new picture.
    void repaintsOnlyTheChangedSegments_data() {
        QTest::addColumn<bool>("anchoredLeft");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        for (bool left : {true, false}) {
            const char* name = left ? "psBottomLeft" : "psTopRight";
            QTest::addRow("%s rise", name) << left << 20 << 70;
            QTest::addRow("%s fall", name) << left << 70 << 20;
            QTest::addRow("%s one segment", name) << left << 50 << 54;
            QTest::addRow("%s empty to full", name) << left << 0 << 100;
            QTest::addRow("%s to empty", name) << left << 40 << 0;
        }
    }

    void repaintsOnlyTheChangedSegments() {
        QFETCH(bool, anchoredLeft);
        QFETCH(int, before);
        QFETCH(int, after);
        QWidget window;
        window.resize(100, 40);
        TVrLevelBar bar(&window);
        SetUpAsInWindow(bar, anchoredLeft ? TVrLevelBar::psBottomLeft : TVrLevelBar::psTopRight);
        bar.move(7, 11);
        bar.setPosition(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&bar);
        probe.settle();

        bar.setPosition(after);
        probe.flush();
        QCOMPARE(probe.count, 1);
        const QRect changed = DifferingPixels(
            bar.size(),
            [&](int x, int y) { return ExpectedLevelPixel(x, y, anchoredLeft, before); },
            [&](int x, int y) { return ExpectedLevelPixel(x, y, anchoredLeft, after); });
        QVERIFY2(probe.region.subtracted(changed).isEmpty(),
                 "repainted pixels that did not change");
        const QString mismatch = FirstPixelMismatch(ShownOnScreen(bar), [&](int x, int y) {
            return ExpectedLevelPixel(x, y, anchoredLeft, after);
        });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Off X11 and Wayland (here offscreen) the platform has no window to give: the control keeps
    // being painted by Qt, in its parent's window.
    void drawsOnItsOwnWindowOnlyOnX11OrWayland() {
        QWidget window;
        TVrLevelBar bar(&window);
        window.winId();
        QVERIFY(!bar.drawOnOwnWindow(hollow::Platform::Current().OwnWindowFor(bar)));
        QCOMPARE(bar.internalWinId(), WId(0));
        QVERIFY(!bar.testAttribute(Qt::WA_PaintOnScreen));
    }

    // Handed a writer, the control puts every change through it and sends it on at once.
    void drawsThroughTheWriterHandedIn() {
        QWidget window;
        window.resize(100, 40);
        TVrLevelBar bar(&window);
        SetUpAsInWindow(bar, TVrLevelBar::psBottomLeft);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shown(bar.size(), QImage::Format_RGB32);
        shown.fill(Qt::magenta);
        int sends = 0;
        QVERIFY(bar.drawOnOwnWindow(std::make_unique<RecordingWriter>(shown, sends)));
        QVERIFY(bar.testAttribute(Qt::WA_PaintOnScreen));
        bar.setPosition(1);
        const int sendsBefore = sends;
        bar.setPosition(77);
        QVERIFY(sends > sendsBefore);
        const QString mismatch = FirstPixelMismatch(
            shown, [](int x, int y) { return ExpectedLevelPixel(x, y, true, 77); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void pressesReachTheParent() {
        PressCountingParent window;
        window.resize(100, 40);
        TVrLevelBar bar(&window);
        bar.move(10, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 4));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 4));
        QCOMPARE(window.presses, 1);
        QVERIFY(!bar.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // At twice the density every pixel becomes a sharp 2 x 2 block.
    void doubleDensityIsSharp() {
        TVrLevelBar bar;
        SetUpAsInWindow(bar, TVrLevelBar::psTopRight);
        bar.setPosition(77);
        const QImage unit = RenderAtUnitScale(bar);
        QImage dense(130, 16, QImage::Format_RGB32);
        dense.setDevicePixelRatio(2);
        dense.fill(Qt::magenta);
        bar.render(&dense);
        const QString mismatch =
            FirstPixelMismatch(dense, [&](int x, int y) { return unit.pixelColor(x / 2, y / 2); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_MAIN(LevelBarTest)
#include "LevelBarTest.moc"
