// Meters drawn on windows of their own show on screen exactly what Qt paints for them, after
// every round of writes. Runs on Qt's xcb platform against a private X server.

#include <xcb/xcb.h>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "PaintProbe.h"
#include "PixelCheck.h"
#include "Platform.h"
#include "TVrLevelBar.h"
#include "TVrSpectrum.h"

namespace {

// Two level bars meeting in one column under a spectrum they overlap by one row, as in the main
// window. Every outline has a colour of its own, so the overlaps show which meter lies on top.
struct Meters {
    QWidget window;
    QLabel caption{QStringLiteral("meters"), &window};  // a sibling that keeps no window
    TVrLevelBar right{&window};
    TVrLevelBar left{&window};
    TVrSpectrum spectrum{&window};

    explicit Meters(const QPoint& at) {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(QRect(at, QSize(140, 70)));
        caption.setGeometry(0, 56, 140, 14);
        right.setGeometry(64, 46, 65, 8);
        left.setGeometry(0, 46, 65, 8);
        left.setProgressStyle(TVrLevelBar::psTopRight);
        spectrum.setGeometry(8, 0, 115, 47);
        spectrum.setColumns(16);
        spectrum.setMaxValue(50);
        spectrum.setInnerSpace(1);
        right.setOutlineColor(Qt::blue);
        left.setOutlineColor(Qt::green);
        spectrum.setOutlineColor(Qt::red);
    }

    // One tick's writes, made as the main window makes them: in one batch. Few columns change,
    // as in music, so the tick's pixels are far fewer than the connection's buffer takes.
    void tick(int n) {
        const TVrUpdateBatch batch{&right, &left, &spectrum};
        left.setPosition((n * 37) % 101);
        right.setPosition((n * 53 + 20) % 101);
        for (int c = 0; c < 16; ++c) {
            spectrum.setValue(c, c % 5 == n % 5 ? (n * 7 + c * 13) % 60 : spectrum.value(c));
        }
    }
};

// What the X server shows of `widget` now, read over a connection of the test's own: writes the
// program has not yet sent (still in its connection's buffer) do not show here.
QImage ShownByServer(const QWidget& widget) {
    static xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(at.x()),
                      static_cast<int16_t>(at.y()), static_cast<uint16_t>(widget.width()),
                      static_cast<uint16_t>(widget.height()), ~0u),
        nullptr);
    if (reply == nullptr) {
        return {};
    }
    const QImage shown =
        QImage(xcb_get_image_data(reply), widget.width(), widget.height(), QImage::Format_RGB32)
            .copy();
    std::free(reply);
    return shown;
}

// Where the server's picture of `shown` departs from Qt's own painting of `painted`, once the
// server had a moment to handle what was sent. No event is handled meanwhile, so nothing but the
// program's own sending can bring the writes to the server.
QString Mismatch(Meters& shown, Meters& painted) {
    const QImage want = painted.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString mismatch;
    for (int attempt = 0; attempt < 100; ++attempt) {
        mismatch = FirstPixelMismatch(ShownByServer(shown.window),
                                      [&](int x, int y) { return want.pixelColor(x, y); });
        if (mismatch.isEmpty()) {
            break;
        }
        QThread::msleep(10);
    }
    return mismatch;
}

}  // namespace

class OwnWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        shown_ = std::make_unique<Meters>(QPoint(20, 20));
        painted_ = std::make_unique<Meters>(QPoint(200, 20));
        shown_->window.winId();
        for (TVrControl* meter :
             {static_cast<TVrControl*>(&shown_->right), static_cast<TVrControl*>(&shown_->left),
              static_cast<TVrControl*>(&shown_->spectrum)}) {
            QVERIFY(meter->drawOnOwnWindow(hollow::Platform::Current().OwnWindowFor(*meter)));
        }
        for (Meters* m : {shown_.get(), painted_.get()}) {
            m->window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&m->window));
        }
        PaintProbe(&shown_->window).flush();
    }

    void onlyTheMetersGetWindows() {
        QVERIFY(shown_->spectrum.internalWinId() != 0);
        QVERIFY(shown_->left.internalWinId() != 0);
        QCOMPARE(shown_->caption.internalWinId(), WId(0));
        QCOMPARE(painted_->spectrum.internalWinId(), WId(0));
    }

    // What shows came with the batch's one flush; the overlaps show the meters stacked as laid
    // out.
    void everyTickShowsOnScreenWhenItsBatchEnds() {
        QVERIFY2(Mismatch(*shown_, *painted_).isEmpty(), "first picture");
        for (int n = 1; n <= 12; ++n) {
            shown_->tick(n);
            painted_->tick(n);
            const QString mismatch = Mismatch(*shown_, *painted_);
            QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("tick %1: ").arg(n) + mismatch));
        }
    }

    void aWriteOutsideABatchShowsAtOnce() {
        for (int value : {100, 0, 61}) {
            shown_->left.setPosition(value);
            painted_->left.setPosition(value);
            shown_->spectrum.setValue(3, value);
            painted_->spectrum.setValue(3, value);
            const QString mismatch = Mismatch(*shown_, *painted_);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // Written while hidden, the meters show the latest picture when the window shows again.
    // Until Qt has read the server's word that the window was unmapped, it still counts the
    // window as exposed, and waiting for it to be exposed again would return before the server
    // had asked for the new picture.
    void writesWhileHiddenShowWithTheWindow() {
        shown_->window.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!shown_->window.windowHandle()->isExposed(), 10000);
        shown_->tick(5);
        painted_->tick(5);
        shown_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown_->window));
        PaintProbe(&shown_->window).flush();
        const QString mismatch = Mismatch(*shown_, *painted_);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void cleanup() {
        shown_.reset();
        painted_.reset();
    }

  private:
    std::unique_ptr<Meters> shown_;
    std::unique_ptr<Meters> painted_;
};

QTEST_MAIN(OwnWindowTest)
#include "OwnWindowTest.moc"
