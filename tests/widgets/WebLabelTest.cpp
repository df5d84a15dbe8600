/*
 * Checks how a TVrWebLabel looks, reacts to the pointer and opens its address. Most tests build a
 * Fixture, which places the label on a plain coloured window and replaces the opener with one that
 * records the URL and returns a chosen answer, so a click never reaches a real browser. Appearance
 * is judged by counting exact colours or boxing the non-background pixels in a grab of the window,
 * and pointer behaviour by sending events straight to the label.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "PixelCheck.h"
#include "TVrWebLabel.h"

namespace {

const QColor kFace(212, 208, 200);
const QString kAddress = QStringLiteral("https://varnok-hollow.example/");

// The link on a face-coloured window, as in the Info window.
struct Fixture {
    Fixture() {
        window.resize(300, 80);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kFace);
        window.setPalette(palette);
        label.setParent(&window);
        label.setGeometry(20, 10, 233, 25);
        label.setCaption(QStringLiteral("Varnok Hollow"));
        label.setAddress(kAddress);
        // The lambda keeps a pointer to this fixture and reads openerAnswers at the time of the
        // click, so a test may change the answer after construction.
        label.setOpener([this](const QUrl& url) {
            opened << url;
            return openerAnswers;
        });
    }

    // Pixels of the label's area in each colour.
    int countInLabel(const QColor& colour) {
        // The whole window is grabbed, not the label, because the face colour behind the caption
        // is painted by the window.
        const QImage image = window.grab().toImage();
        int n = 0;
        const QRect area = label.geometry();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Only exact matches count, so blended pixels at the glyph edges belong to no
                // colour. That is why the tests ask for more than a small number of caption pixels
                // rather than a fixed total.
                n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return n;
    }

    void enter() {
        // The label sits at (20, 10), so its local point (5, 5) is (25, 15) in the window.
        QEnterEvent event(QPointF(5, 5), QPointF(25, 15), QPointF(25, 15));
        QCoreApplication::sendEvent(&label, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &event);
    }

    // The window must be declared before the label. Members are destroyed in reverse order, so the
    // label leaves its parent first; the other way round the window would delete a child that is
    // not on the heap.
    QWidget window;
    TVrWebLabel label;
    QList<QUrl> opened;
    bool openerAnswers = true;
};

// Bounding box of the pixels that are not the face colour.
QRect InkBox(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first ink pixel sets the box. An
    // image without ink returns it empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() != kFace.rgb()) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace

class WebLabelTest : public QObject {
    Q_OBJECT

  private slots:
    void defaults() {
        TVrWebLabel label;
        QCOMPARE(label.fontAway().pixelSize(), 16);
        QVERIFY(label.fontAway().bold());
        QVERIFY(label.fontAway().underline());
        QCOMPARE(label.colorAway(), kGreen);
        QCOMPARE(label.colorOver(), kLime);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(label.focusPolicy(), Qt::NoFocus);
    }

    // Transparent: the face shows around the caption, which is green until the pointer comes.
    void hoverSwitchesTheFont() {
        Fixture f;
        QVERIFY(f.countInLabel(kGreen) > 20);
        QCOMPARE(f.countInLabel(kLime), 0);
        // Half of the label's 5825 pixels is 2912; an opaque label in another colour would fall
        // short of that.
        QVERIFY(f.countInLabel(kFace) > 233 * 25 / 2);

        f.enter();
        QVERIFY(f.label.pointerOver());
        QVERIFY(f.countInLabel(kLime) > 20);
        // Zero, not merely fewer: no part of the caption may keep the old colour.
        QCOMPARE(f.countInLabel(kGreen), 0);

        f.leave();
        QVERIFY(f.countInLabel(kGreen) > 20);
        QCOMPARE(f.countInLabel(kLime), 0);
    }

    void captionCentredFromTheTop() {
        Fixture f;
        const QImage onFace = f.window.grab().toImage().copy(f.label.geometry());
        const QRect ink = InkBox(onFace);
        QVERIFY(!ink.isEmpty());
        const int leftGap = ink.left();
        // QRect::right() is the last column inside the box, hence the - 1: ink ending at 212 in a
        // width of 233 leaves a gap of 20.
        const int rightGap = onFace.width() - 1 - ink.right();
        QVERIFY2(std::abs(leftGap - rightGap) <= 2,
                 qPrintable(QStringLiteral("gaps %1 / %2").arg(leftGap).arg(rightGap)));
        QVERIFY(ink.top() < 6);

        // Too narrow for both words: the second goes on a line of its own, also centred.
        f.label.setGeometry(20, 0, 70, 60);
        const QImage narrow = f.window.grab().toImage().copy(f.label.geometry());
        const QRect wrapped = InkBox(narrow);
        // The default font is 16 pixels high, so ink taller than 22 takes more than one line.
        QVERIFY2(wrapped.height() > 22, "the caption did not wrap onto a second line");
        QVERIFY(wrapped.top() < 6);
    }

    void clicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<bool>("leaveFirst");
        QTest::addColumn<int>("opens");
        QTest::addRow("left inside") << int(Qt::LeftButton) << QPoint(100, 12) << false << 1;
        // In a label of 233 x 25 the point (232, 24) is the last pixel inside; the last row below
        // releases at x = 233, the first column outside.
        QTest::addRow("left at the edge") << int(Qt::LeftButton) << QPoint(232, 24) << false << 1;
        QTest::addRow("right") << int(Qt::RightButton) << QPoint(100, 12) << false << 0;
        QTest::addRow("middle") << int(Qt::MiddleButton) << QPoint(100, 12) << false << 0;
        QTest::addRow("left released after leaving")
            << int(Qt::LeftButton) << QPoint(260, 40) << true << 0;
        QTest::addRow("left released just outside")
            << int(Qt::LeftButton) << QPoint(233, 12) << true << 0;
    }

    void clicks() {
        QFETCH(int, button);
        QFETCH(QPoint, releaseAt);
        QFETCH(bool, leaveFirst);
        QFETCH(int, opens);
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.enter();
        QTest::mousePress(&f.label, Qt::MouseButton(button), {}, QPoint(100, 12));
        QVERIFY(f.opened.isEmpty());  // the press alone does nothing
        if (leaveFirst) {
            // The release below still goes to the label, as Qt delivers it to the widget that took
            // the press. The label itself has to notice that the pointer is gone.
            QTest::mouseMove(&f.label, releaseAt);
            f.leave();
        }
        QTest::mouseRelease(&f.label, Qt::MouseButton(button), {}, releaseAt);
        QCOMPARE(f.opened.size(), opens);
        if (opens > 0) {
            QCOMPARE(f.opened.first(), QUrl(kAddress));
        }
    }

    // The desktop refusing the address shows nothing and leaves the label usable.
    void failureShowsNothing() {
        Fixture f;
        f.openerAnswers = false;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const int windowsBefore = QApplication::topLevelWidgets().size();
        QTest::mouseClick(&f.label, Qt::LeftButton, {}, QPoint(100, 12));
        // Lets anything the failed click may have queued appear before the windows are counted
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // A second call to the opener proves that the refusal did not switch the label off.
        QTest::mouseClick(&f.label, Qt::LeftButton, {}, QPoint(100, 12));
        QCOMPARE(f.opened.size(), 2);
    }
};

QTEST_MAIN(WebLabelTest)
#include "WebLabelTest.moc"
