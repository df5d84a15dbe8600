/*
 * Checks what a TVrSpectrum paints and how little of itself it repaints. The helpers at the top
 * work out the expected colour of a pixel from the column values alone, and the picture tests
 * compare a rendered image with that model or with literal colours. The repaint tests put the
 * widget in a shown window, let a PaintProbe settle, change values, flush, and then look at the
 * count and region it recorded. Both kinds lean on one shared setup, because the model's sizes and
 * colours are fixed to it.
 */
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "PaintProbe.h"
#include "PixelCheck.h"
#include "TVrSpectrum.h"

namespace {

// Sixteen bars of 6 pixels with gaps of 1 run from x = 2 to x = 112. A size, range or colour
// changed here has to be changed in ExpectedSpectrumPixel and in the literal pixel positions of
// the tests as well.
void SetUpAsInWindow(TVrSpectrum& spectrum) {
    spectrum.setColumns(16);
    spectrum.setMaxValue(50);
    spectrum.setMarkerColor(kMaroon);
    spectrum.setBarWidth(6);
    spectrum.setPalette1Low(kBlack);
    spectrum.setPalette1High(kLime);
    spectrum.setPalette2Low(kBlack);
    spectrum.setPalette2High(kYellow);
    spectrum.setPalette3Low(kBlack);
    spectrum.setPalette3High(kRed);
    spectrum.setInnerSpace(1);
    spectrum.resize(115, 47);
}

// Lit colour of segment j (0 at the top) by height alone.
QColor RampColour(int j) {
    if (j <= 6) {
        // Multiplying before the integer division keeps the precision: segment 1 gives 510 / 13 =
        // 39, where 2 * j / 13 taken first would give 0.
        return QColor(255, 255 * 2 * j / 13, 0);
    }
    // Red falls from segment 7 on, which subtracts 0 and so has both channels full. Segment 8
    // gives 255 - 510 / 30 = 238, and segment 21 ends at 17.
    return QColor(255 - 255 * (2 * j - 14) / 30, 255, 0);
}

int LitFor(int v) {
    // This is 22 segments spread over a maximum of 50, rounded down: 2 gives 88 / 100 = 0, 3 gives
    // 132 / 100 = 1, 25 gives 11. Values of 50 and above stop at 22.
    return v < 0 ? 0 : std::min(22, v * 44 / 100);
}

// The whole 115 x 47 picture for the given column values.
QColor ExpectedSpectrumPixel(int x, int y, const QVector<int>& values, bool marker) {
    // The edge tests must come before the indexing below: x = 112 gives column 110 / 7 = 15, the
    // last one, but x = 114 would give 16, past the end of values. Remainder 6 is the gap after a
    // bar, and an odd row offset is the line between two segments.
    if (x < 2 || x > 112 || y < 2 || y > 44 || (x - 2) % 7 == 6 || (y - 2) % 2 == 1) {
        return kBlack;
    }
    const int column = (x - 2) / 7;
    const int j = (y - 2) / 2;
    const int lit = LitFor(values[column]);
    // Segment 0 is at the top, so the unlit ones come first: with 11 lit, segments 0 to 10 are
    // black and 11 carries the marker. With none lit all 22 segments return here, so an empty
    // column has no marker.
    if (j < 22 - lit) {
        return kBlack;
    }
    if (marker && j == 22 - lit) {
        return kMaroon;
    }
    return RampColour(j);
}

// Where the screen's picture of `spectrum` departs from the one for `values`; empty if nowhere.
QString ShownMismatch(TVrSpectrum& spectrum, const QVector<int>& values, bool marker) {
    return FirstPixelMismatch(ShownOnScreen(spectrum), [&](int x, int y) {
        return ExpectedSpectrumPixel(x, y, values, marker);
    });
}

}  // namespace

// Qt Test runs the private slots as separate tests; a slot ending in _data supplies the rows for
// its namesake, which then runs once per row.
class SpectrumTest : public QObject {
    Q_OBJECT

  private slots:
    void picture_data() {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<bool>("marker");
        QVector<int> same(16, 0);
        QTest::addRow("all zero") << same << true;
        // Several neighbours straddle a step: 2 and 3 light 0 and 1 segments, 22 and 23 light 9
        // and 10, 49 and 50 light 21 and 22. The negative value and those above 50 check the
        // clamping at both ends.
        QVector<int> examples = {2, 3, 25, 100, 0, 1, 4, 5, 22, 23, 49, 50, 51, -5, 99, 1000};
        QTest::addRow("examples") << examples << true;
        QTest::addRow("without marker") << examples << false;
        QVector<int> full(16, 50);
        QTest::addRow("all full") << full << true;
    }

    void picture() {
        QFETCH(QVector<int>, values);
        QFETCH(bool, marker);
        TVrSpectrum spectrum;
        SetUpAsInWindow(spectrum);
        spectrum.setMarkerVisible(marker);
        for (int c = 0; c < 16; ++c) {
            spectrum.setValue(c, values[c]);
        }
        const QImage image = RenderAtUnitScale(spectrum);
        QCOMPARE(image.size(), QSize(115, 47));
        const QString mismatch = FirstPixelMismatch(
            image, [&](int x, int y) { return ExpectedSpectrumPixel(x, y, values, marker); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The worked examples, read off the picture of column 0.
    void examples_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("lit");
        QTest::addRow("2 empty") << 2 << 0;
        QTest::addRow("3 one maroon") << 3 << 1;
        QTest::addRow("25 eleven") << 25 << 11;
        QTest::addRow("100 full") << 100 << 22;
    }

    void examples() {
        QFETCH(int, value);
        QFETCH(int, lit);
        TVrSpectrum spectrum;
        SetUpAsInWindow(spectrum);
        spectrum.setValue(0, value);
        const QImage image = RenderAtUnitScale(spectrum);
        int litRows = 0;
        int maroonRows = 0;
        // Visits the 22 segment rows and skips the black lines between them. x = 4 lies inside the
        // first bar, which covers 2 to 7. The marker is not black, so it counts as lit too.
        for (int y = 2; y <= 44; y += 2) {
            const QColor c = image.pixelColor(4, y);
            litRows += c != kBlack ? 1 : 0;
            maroonRows += c == kMaroon ? 1 : 0;
        }
        QCOMPARE(litRows, lit);
        QCOMPARE(maroonRows, lit > 0 ? 1 : 0);
        if (lit > 0) {
            // Counts up from the bottom segment at y = 44: with 11 lit the marker is expected at
            // 44 - 20 = 24.
            QCOMPARE(image.pixelColor(4, 44 - 2 * (lit - 1)), kMaroon);
        }
    }

    // The colour ramp's landmarks: red on top, yellow at segment 7, (17, 255, 0) at the bottom.
    void rampRows_data() {
        QTest::addColumn<int>("segment");
        QTest::addColumn<QColor>("colour");
        QTest::addRow("top") << 0 << QColor(255, 0, 0);
        QTest::addRow("1") << 1 << QColor(255, 39, 0);
        QTest::addRow("6") << 6 << QColor(255, 235, 0);
        QTest::addRow("7 yellow") << 7 << QColor(255, 255, 0);
        QTest::addRow("8") << 8 << QColor(238, 255, 0);
        QTest::addRow("14") << 14 << QColor(136, 255, 0);
        QTest::addRow("bottom") << 21 << QColor(17, 255, 0);
    }

    void rampRows() {
        QFETCH(int, segment);
        QFETCH(QColor, colour);
        TVrSpectrum spectrum;
        SetUpAsInWindow(spectrum);
        // With the marker on, the top segment of this full column would be maroon instead of the
        // red that the first row expects.
        spectrum.setMarkerVisible(false);
        spectrum.setValue(15, 50);
        const QImage image = RenderAtUnitScale(spectrum);
        // Column 15 starts at 2 + 15 * 7 = 107, so this covers the full width of the last bar.
        for (int x = 107; x <= 112; ++x) {
            QCOMPARE(image.pixelColor(x, 2 + 2 * segment), colour);
        }
    }

    // Plain colours: each segment in its zone's colour, zones of 13 / 5 / 4 counted from the
    // bottom; without ShowInactive the unlit segments leave the background.
    void plainColorsByZone() {
        TVrSpectrum spectrum;
        SetUpAsInWindow(spectrum);
        spectrum.setPlainColors(true);
        spectrum.setMarkerVisible(false);
        spectrum.setShowInactive(false);
        spectrum.setColor(kWhite);
        spectrum.setValue(0, 50);
        spectrum.setValue(1, 10);  // 4 lit
        const QImage image = RenderAtUnitScale(spectrum);
        for (int j = 0; j < 22; ++j) {
            const int fromBottom = 21 - j;
            const QColor want = fromBottom < 13 ? kLime : fromBottom < 18 ? kYellow : kRed;
            QCOMPARE(image.pixelColor(4, 2 + 2 * j), want);
            // x = 11 lies in column 1, whose bar starts at 9. Its 4 lit segments stay inside the
            // lowest zone, so the rest must show the white set as the background.
            QCOMPARE(image.pixelColor(11, 2 + 2 * j), fromBottom < 4 ? kLime : kWhite);
        }
    }

    // A setting changed after the picture was drawn shows at once, exactly as on a spectrum that
    // had it from the start: the colours each segment takes are looked up again.
    void settingsChangedAfterDrawingShow() {
        const std::vector<std::pair<const char*, std::function<void(TVrSpectrum&)>>> changes = {
            {"lit colour", [](TVrSpectrum& s) { s.setPalette1High(kWhite); }},
            {"unlit colour", [](TVrSpectrum& s) { s.setPalette3Low(kSilver); }},
            {"marker colour", [](TVrSpectrum& s) { s.setMarkerColor(kOlive); }},
            {"marker hidden", [](TVrSpectrum& s) { s.setMarkerVisible(false); }},
            {"plain colours", [](TVrSpectrum& s) { s.setPlainColors(true); }},
            {"inactive hidden", [](TVrSpectrum& s) { s.setShowInactive(false); }},
            {"range", [](TVrSpectrum& s) { s.setMaxValue(80); }},
            {"taller", [](TVrSpectrum& s) { s.resize(115, 61); }},
            {"tick height", [](TVrSpectrum& s) { s.setTickHeight(2); }},
        };
        const auto setValues = [](TVrSpectrum& s) {
            for (int c = 0; c < 16; ++c) {
                // Column 8 gets 56, which is beyond the maximum of 50 but inside the 80 of the
                // "range" change, so clamped and unclamped columns are both compared.
                s.setValue(c, (c * 7) % 60);
            }
        };
        for (const auto& [name, change] : changes) {
            TVrSpectrum drawn;
            SetUpAsInWindow(drawn);
            setValues(drawn);
            // The image is dropped on purpose: the call makes this spectrum paint once with the
            // old settings. Without it both spectrums would paint for the first time after the
            // change, and a stale colour could not show up.
            RenderAtUnitScale(drawn);
            change(drawn);
            TVrSpectrum fresh;
            SetUpAsInWindow(fresh);
            // Here the change comes before the values, on the other spectrum after them, so the
            // order of the two must not matter either.
            change(fresh);
            setValues(fresh);
            const QImage want = RenderAtUnitScale(fresh);
            QVERIFY2(RenderAtUnitScale(drawn) == want, name);
        }
    }

    void repaintsOnlyTheChangedColumn() {
        QWidget window;
        window.resize(150, 80);
        TVrSpectrum spectrum(&window);
        SetUpAsInWindow(spectrum);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&spectrum);
        // The paints caused by showing the window have to be over first, or they would be counted
        // along with the repaint under test.
        probe.settle();

        spectrum.setValue(5, 25);
        probe.flush();
        QCOMPARE(probe.count, 1);
        // An empty region would pass the subtraction below without proving anything.
        QVERIFY(!probe.region.isEmpty());
        // Column 5 covers x = 37..42 inside the content rows.
        QVERIFY2(probe.region.subtracted(QRegion(37, 2, 6, 43)).isEmpty(),
                 "the repaint spilled beyond column 5");

        // The count stands at 1 from the repaint above, and the zero expected next needs a fresh
        // start.
        probe.settle();
        for (int c = 0; c < 16; ++c) {
            spectrum.setValue(c, c == 5 ? 25 : 0);  // every column rewritten, nothing changed
        }
        probe.flush();
        QCOMPARE(probe.count, 0);

        spectrum.setValue(5, 26);  // stored, but still eleven lit: the picture is the same
        probe.flush();
        QCOMPARE(probe.count, 0);
        // 26 * 44 / 100 is 11, as for 25, so no paint is due. The new value must still be kept, or
        // a later read would return the old one.
        QCOMPARE(spectrum.value(5), 26);

        // And the picture after partial repaints is still the whole truth.
        spectrum.setValue(9, 3);
        probe.flush();
        QVector<int> values(16, 0);
        values[5] = 26;
        values[9] = 3;
        const QImage image = spectrum.grab().toImage();
        const QString mismatch = FirstPixelMismatch(
            image, [&](int x, int y) { return ExpectedSpectrumPixel(x, y, values, true); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A new height repaints only the segments that look different (between the old and the new
    // top, the marker moving with the top), and the screen then shows the whole new picture.
    void repaintsOnlyTheChangedStrip_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("marker");
        QTest::addRow("rise") << 10 << 30 << true;
        QTest::addRow("fall") << 30 << 10 << true;
        // 11 lit segments become 12: the marker moves to segment 10, and segment 11 turns from
        // maroon to its ramp colour, so two segments change.
        QTest::addRow("one segment up") << 25 << 28 << true;
        QTest::addRow("from empty") << 0 << 3 << true;
        QTest::addRow("to empty") << 25 << 0 << true;
        QTest::addRow("full to empty") << 50 << 0 << true;
        QTest::addRow("rise, no marker") << 10 << 30 << false;
        QTest::addRow("fall, no marker") << 30 << 10 << false;
        QTest::addRow("to empty, no marker") << 50 << 0 << false;
    }

    void repaintsOnlyTheChangedStrip() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, marker);
        QWidget window;
        window.resize(150, 80);
        TVrSpectrum spectrum(&window);
        SetUpAsInWindow(spectrum);
        spectrum.move(10, 20);
        spectrum.setMarkerVisible(marker);
        QVector<int> values(16);
        for (int c = 0; c < 16; ++c) {
            values[c] = c == 5 ? before : (c * 17) % 50;  // lit neighbours on both sides
            spectrum.setValue(c, values[c]);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&spectrum);
        probe.settle();

        // The copy is taken before column 5 is overwritten, since the expected difference needs
        // both pictures.
        const QVector<int> old = values;
        values[5] = after;
        spectrum.setValue(5, after);
        probe.flush();
        QCOMPARE(probe.count, 1);
        // For "rise" the lit count goes from 4 to 13, so segments 9 to 18 differ, rows 20 to 38.
        // Without the marker, segment 18 keeps its colour and the difference ends at segment 17,
        // row 36.
        const QRect changed = DifferingPixels(
            spectrum.size(), [&](int x, int y) { return ExpectedSpectrumPixel(x, y, old, marker); },
            [&](int x, int y) { return ExpectedSpectrumPixel(x, y, values, marker); });
        QVERIFY2(probe.region.subtracted(changed).isEmpty(),
                 "repainted pixels that did not change");
        // The region check alone would accept a repaint that is too small; this one catches old
        // segments left on the screen.
        const QString mismatch = ShownMismatch(spectrum, values, marker);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Writes inside a batch reach the screen when the batch ends, in one repaint.
    void batchedWritesShowWhenTheBatchEnds() {
        QWidget window;
        window.resize(150, 80);
        TVrSpectrum spectrum(&window);
        SetUpAsInWindow(spectrum);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintProbe probe(&spectrum);
        probe.settle();

        QVector<int> values(16);
        {
            // The batch lasts until the closing brace of this inner block, which has to come
            // before the second flush.
            const TVrUpdateBatch batch{&spectrum};
            for (int c = 0; c < 16; ++c) {
                // Column 0 stays at 0, but the other columns get at least 4 and so light at least
                // one segment. The single repaint counted at the end therefore has to cover
                // changes in fifteen columns.
                values[c] = (c * 11) % 50;
                spectrum.setValue(c, values[c]);
            }
            // Flushing while the batch is open shows that the writes are held back, not just
            // waiting in the event queue.
            probe.flush();
            QCOMPARE(probe.count, 0);
        }
        probe.flush();
        QCOMPARE(probe.count, 1);
        const QString mismatch = ShownMismatch(spectrum, values, true);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void pressesReachTheParent() {
        PressCountingParent window;
        window.resize(150, 80);
        TVrSpectrum spectrum(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt passes a mouse press on to the parent widget when the child ignores it. If the
        // spectrum accepted it, the parent's count would stay at 0.
        QTest::mousePress(&spectrum, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(&spectrum, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.presses, 1);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(SpectrumTest)
#include "SpectrumTest.moc"
