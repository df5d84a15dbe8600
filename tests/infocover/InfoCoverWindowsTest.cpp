#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jerror.h>
#include <cstdio>

#include "JpegImage.h"
#include "ReadmeFile.h"
#include "ShowWindow.h"
#include "TVrWebLabel.h"
#include "TestJpeg.h"
#include "Unit2.h"
#include "Unit3.h"

namespace fs = std::filesystem;

// Catches what escapes an event handler, as the program's own application object does, so the
// tests can see which errors reach the error box.
class CatchingApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            caught.push_back(error.what());
            return true;
        }
    }
    std::vector<std::string> caught;
};

class InfoCoverWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void coverWindowSettings();
    void coverDecodedOnceAndDrawnUnscaledOnBlack();
    void coverDecodeFailureReachesErrorBoxOnce();
    void infoWindowSettings();
    void infoReadsReadmeFromWorkingDirectory();
    void infoMissingReadmeLeavesEmptyBoxAndRaises();
    void manyLinesReachTheBoxWholeAndCannotBeUndone();
    void typedTextSurvivesCloseAndShow();
    void infoTextShownWhicheverComesFirst_data();
    void infoTextShownWhicheverComesFirst();
    void closingSecondaryWindowNeverQuits();

  private:
    CatchingApplication* App() { return static_cast<CatchingApplication*>(qApp); }
    void WriteReadme(const std::string& bytes) {
        std::ofstream(dir_ / "readme.nfo", std::ios::binary) << bytes;
    }

    fs::path dir_;
    fs::path startDir_;
    std::string testJpeg_;
};

void InfoCoverWindowsTest::initTestCase() {
    startDir_ = fs::current_path();
    char pattern[] = "/tmp/infocover-XXXXXX";
    QVERIFY(mkdtemp(pattern) != nullptr);
    dir_ = pattern;
    testJpeg_ = (dir_ / "test.jpg").string();
    QVERIFY(hollow::test::WriteFile(testJpeg_, hollow::test::MakeTestJpeg(409, 529)));
    fs::current_path(dir_);
}

void InfoCoverWindowsTest::cleanupTestCase() {
    fs::current_path(startDir_);
    fs::remove_all(dir_);
}

void InfoCoverWindowsTest::cleanup() {
    App()->caught.clear();
    fs::remove(dir_ / "readme.nfo");
}

void InfoCoverWindowsTest::coverWindowSettings() {
    TForm2 form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QString("Cover"));
    QCOMPARE(form.size(), QSize(410, 531));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.pos(), QPoint(278, 75));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.Image1()->geometry(), QRect(0, 0, 409, 529));
#ifdef HOLLOW_COVER_FILE
    // The built-in picture: only its header has been read.
    const hollow::JpegPicture* cover = form.Image1()->jpeg();
    QVERIFY(cover != nullptr);
    QCOMPARE(cover->Header().width, 409);
    QCOMPARE(cover->Header().height, 529);
    QVERIFY(!cover->Header().progressive);
    QCOMPARE(cover->DecodeCount(), 0);
#endif
}

void InfoCoverWindowsTest::coverDecodedOnceAndDrawnUnscaledOnBlack() {
    TForm2 form;
#ifdef HOLLOW_COVER_FILE
    const std::string file = HOLLOW_COVER_FILE;
#else
    const std::string file = testJpeg_;
    form.Image1()->setPicture(QString::fromStdString(file));
#endif
    const hollow::JpegPicture* jpeg = form.Image1()->jpeg();
    QVERIFY(jpeg != nullptr);
    QCOMPARE(jpeg->DecodeCount(), 0);

    const QImage first = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.close();
    QVERIFY(!form.isVisible());
    hollow::ShowWindow(form);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage second = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(jpeg->DecodeCount(), 1);
    QCOMPARE(first.size(), QSize(410, 531));
    QVERIFY(first == second);

    int width = 0;
    int height = 0;
    const auto expected = hollow::test::DecodeWithDjpeg(file, "-dct int", &width, &height);
    QCOMPARE(width, 409);
    QCOMPARE(height, 529);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &expected[(static_cast<std::size_t>(y) * width + x) * 3];
            wrong += first.pixel(x, y) != qRgb(p[0], p[1], p[2]);
        }
    }
    QCOMPARE(wrong, 0);
    for (int y = 0; y < 531; ++y) {
        QCOMPARE(first.pixel(409, y), qRgb(0, 0, 0));
    }
    for (int x = 0; x < 410; ++x) {
        QCOMPARE(first.pixel(x, 529), qRgb(0, 0, 0));
        QCOMPARE(first.pixel(x, 530), qRgb(0, 0, 0));
    }
}

void InfoCoverWindowsTest::coverDecodeFailureReachesErrorBoxOnce() {
    const std::string damaged = (dir_ / "damaged.jpg").string();
    QVERIFY(hollow::test::WriteFile(
        damaged, hollow::test::WithUndefinedHuffmanTable(hollow::test::MakeTestJpeg(409, 529))));
    TForm2 form;
    form.Image1()->setPicture(QString::fromStdString(damaged));
    const QImage first = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(first.pixel(100, 100), qRgb(0, 0, 0));  // nothing drawn over the black
    QCoreApplication::processEvents();
    form.grab();
    QCoreApplication::processEvents();
    QCOMPARE(App()->caught,
             std::vector<std::string>{"JPEG error #" + std::to_string(JERR_NO_HUFF_TABLE)});
    QCOMPARE(form.Image1()->jpeg()->DecodeCount(), 1);
}

void InfoCoverWindowsTest::infoWindowSettings() {
    TForm3 form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QString("Info"));
    QCOMPARE(form.size(), QSize(700, 453));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.pos(), QPoint(192, 107));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // The link label is made first, so it is the first child; the text box follows when it is
    // asked for.
    QPlainTextEdit* memo = form.Memo1();
    const QObjectList children = form.children();
    QVERIFY(children.indexOf(form.VrWebLabel1()) < children.indexOf(memo));
    TVrWebLabel* link = form.VrWebLabel1();
    QCOMPARE(link->geometry(), QRect(216, 432, 233, 25));
    QCOMPARE(link->caption(), QString("Varnok Hollow"));
    QVERIFY(QUrl(link->address()).host().endsWith(".example"));
    QCOMPARE(link->colorAway(), QColor(0, 128, 0));
    QCOMPARE(link->colorOver(), QColor(0, 255, 0));

    QCOMPARE(memo->geometry(), QRect(0, 0, 697, 425));
    memo->ensurePolished();  // the style sheet that carries the font applies on polishing
    QCOMPARE(memo->font().pixelSize(), 11);
    QCOMPARE(QFontInfo(memo->font()).family(), QString("DejaVu Sans Mono"));
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0, 0, 0));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(192, 192, 192));
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->frameShadow(), QFrame::Sunken);

    // Black box with silver text on screen, not just in the palette; tabs stop every eight
    // columns, as NFO art expects.
    memo->setPlainText(QString::fromUtf8("\t█\n12345678█\n█"));
    const QImage shot = memo->grab().toImage();
    QCOMPARE(shot.pixelColor(300, 200), QColor(0, 0, 0));
    const auto firstLitColumn = [&shot](int block, const QPlainTextEdit* box) {
        const QTextCursor start(box->document()->findBlockByNumber(block));
        const int y = box->cursorRect(start).center().y() + box->viewport()->y();
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == QColor(192, 192, 192)) {
                return x;
            }
        }
        return -1;
    };
    const int tabbed = firstLitColumn(0, memo);
    QVERIFY(firstLitColumn(2, memo) > 0);
    QVERIFY(tabbed > firstLitColumn(2, memo));
    QCOMPARE(tabbed, firstLitColumn(1, memo));
}

void InfoCoverWindowsTest::infoReadsReadmeFromWorkingDirectory() {
    std::string longLine;
    while (longLine.size() < 3000) {
        longLine += "wide words ";
    }
    WriteReadme(
        "\xC9\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xB2\xDB\xBA\r\n\xC8\xCD\xCD\xBC\r\n"
        "tab\there, lone\nfeed\r\n" +
        longLine +
        "\r\n\r\n\x1A"
        "SAUCE00 hidden");
    TForm3 form;
    form.FormCreate();
    QPlainTextEdit* memo = form.Memo1();
    const QStringList expected = {
        QString::fromUtf8("╔══╗"),        QString::fromUtf8("║░▒▓█║"),
        QString::fromUtf8("╚══╝"),        QString::fromUtf8("tab\there, lone◙feed"),
        QString::fromStdString(longLine), QString(),
    };
    QCOMPARE(memo->document()->blockCount(), static_cast<int>(expected.size()));
    QCOMPARE(memo->toPlainText(), expected.join('\n'));
    QCOMPARE(memo->textCursor().position(), 0);

    // The long line wraps inside the box, which never scrolls sideways.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(memo->document()->findBlockByNumber(4).layout()->lineCount() > 10);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
}

// Thousands of lines, empty ones among them, go into the box a slice at a time while the loop
// runs; in the end the box holds exactly the text as read, from its top, and filling it is
// nothing the user could undo.
void InfoCoverWindowsTest::manyLinesReachTheBoxWholeAndCannotBeUndone() {
    std::string bytes;
    QStringList expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = i % 3 == 0 ? std::string() : "line " + std::to_string(i);
        bytes += line + "\r";
        expected << QString::fromStdString(line);
    }
    WriteReadme(bytes);
    TForm3 form;
    form.FormCreate();
    QCOMPARE(form.ReadmeText(), expected.join('\n'));
    QPlainTextEdit* memo = form.Memo1();
    QVERIFY(memo->document()->blockCount() < 3000);  // the first slice only, so far
    QTRY_COMPARE(memo->toPlainText(), expected.join('\n'));
    QCOMPARE(memo->textCursor().position(), 0);
    QVERIFY(!memo->document()->isUndoAvailable());
    QVERIFY(memo->document()->isUndoRedoEnabled());  // typing can be undone again
}

void InfoCoverWindowsTest::infoMissingReadmeLeavesEmptyBoxAndRaises() {
    TForm3 form;
    try {
        form.FormCreate();
        QFAIL("no error");
    } catch (const hollow::ReadmeReadError& error) {
        QCOMPARE(std::string(error.what()), std::string("File not found"));
    }
    QCOMPARE(form.Memo1()->toPlainText(), QString());

    fs::create_directory(dir_ / "readme.nfo");
    TForm3 again;
    try {
        again.FormCreate();
        QFAIL("no error");
    } catch (const std::runtime_error& error) {
        QCOMPARE(std::string(error.what()), std::string("File access denied"));
    }
    fs::remove(dir_ / "readme.nfo");
}

void InfoCoverWindowsTest::typedTextSurvivesCloseAndShow() {
    WriteReadme("first\r\nsecond\r\n");
    const auto before = fs::last_write_time(dir_ / "readme.nfo");
    TForm3 form;
    form.FormCreate();
    hollow::ShowWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Memo1());  // first in the tab order
    QTest::keyClicks(form.Memo1(), "typed");
    QTest::keyClick(form.Memo1(), Qt::Key_Return);
    const QString text = form.Memo1()->toPlainText();
    QCOMPARE(text, QString("typed\nfirst\nsecond"));

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    hollow::ShowWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.Memo1()->toPlainText(), text);
    QCOMPARE(fs::last_write_time(dir_ / "readme.nfo"), before);
}

// Qt ends the program when its last window closes unless that window opts out; the Info and
// Cover windows must opt out, or closing one while the main window is hidden or minimised
// would end the program. Qt only quits automatically inside exec(), so each case runs there.
void InfoCoverWindowsTest::infoTextShownWhicheverComesFirst_data() {
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("read, then shown") << false;
    QTest::newRow("shown, then read") << true;
}

void InfoCoverWindowsTest::infoTextShownWhicheverComesFirst() {
    QFETCH(bool, shownFirst);
    std::string lines;
    for (int i = 0; i < 80; ++i) {
        lines += "line " + std::to_string(i) + "\r\n";
    }
    WriteReadme(lines);
    TForm3 form;
    if (shownFirst) {
        hollow::ShowWindow(form);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FormCreate();
    } else {
        form.FormCreate();
        // Reading the file builds no text box: a window nobody opens costs none of its memory.
        QVERIFY(form.findChild<QPlainTextEdit*>() == nullptr);
        hollow::ShowWindow(form);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Read straight from the widget tree, not through the accessor that readies the box.
    const auto* memo = form.findChild<QPlainTextEdit*>();
    QVERIFY(memo != nullptr);
    QVERIFY(memo->isVisible());  // built as the window showed, and shown with it
    QCOMPARE(memo->document()->blockCount(), 80);
    QVERIFY(memo->toPlainText().startsWith("line 0\nline 1\n"));
    // The reader starts at the top of the file, with NFO tab stops in place.
    QCOMPARE(memo->textCursor().position(), 0);
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    QCOMPARE(memo->tabStopDistance(), 8 * QFontMetricsF(memo->font()).horizontalAdvance(' '));
}

void InfoCoverWindowsTest::closingSecondaryWindowNeverQuits() {
    const auto exitCodeAfterClosing = [](QWidget& window) {
        QTimer::singleShot(0, &window, [&window] {
            window.show();
            window.close();
            QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
        });
        return QCoreApplication::exec();
    };
    {
        QWidget plain;  // shows that the check sees a quit when one happens
        QCOMPARE(exitCodeAfterClosing(plain), 0);
    }
    TForm2 cover;
    QCOMPARE(exitCodeAfterClosing(cover), 7);
    QVERIFY(!cover.isVisible());
    TForm3 info;
    QCOMPARE(exitCodeAfterClosing(info), 7);
    QVERIFY(!info.isVisible());
}

int main(int argc, char** argv) {
    CatchingApplication app(argc, argv);
    InfoCoverWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InfoCoverWindowsTest.moc"
