// Plain rules of the application and the skin: the title, the error box texts, the outline, the
// pictures read ahead.
#include <QImage>
#include <QTest>

#include "ApplicationTitle.h"
#include "ErrorText.h"
#include "ImageFile.h"
#include "MaskOutline.h"
#include "SkinResources.h"

// Checks the pure functions of the application and the skin against fixed expectations, without
// opening a window. Most tests are tables: a function whose name ends in _data lists the rows, and
// Qt Test runs its namesake once per row. The outline tests build small masks in memory and
// compare the resulting region with the pixels that were drawn. The last test compares pictures
// fetched while read-ahead is active with the same files read directly. No state is shared between
// the tests.
class RulesTest : public QObject {
    Q_OBJECT

  private slots:
    void titleFromProgramFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Hollowdisk"
                               << "Hollowdisk";
        QTest::newRow("all capitals") << "/opt/HOLLOWDISK"
                                      << "Hollowdisk";
        QTest::newRow("first letter kept") << "/x/hOLLOW"
                                           << "hollow";
        // The folder has to go before the cut at the dot: cutting "/a.b/Hollow.Disk.exe" at its
        // very first dot would leave "/a".
        QTest::newRow("cut at the first dot") << "/a.b/Hollow.Disk.exe"
                                              << "Hollow";
        QTest::newRow("no folder") << "PLAYER.EXE"
                                   << "Player";
        QTest::newRow("backslash folder") << "C:\\GAMES\\DISK.EXE"
                                          << "Disk";
        QTest::newRow("one letter") << "/bin/X"
                                    << "X";
        // The cut at the first dot leaves nothing of ".hidden", so an empty title is a valid
        // result.
        QTest::newRow("leading dot") << "/tmp/.hidden"
                                     << "";
    }
    void titleFromProgramFile() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(hollow::TitleFromProgramPath(path), title);
    }

    // The rows fit one comparison of the last character's code with that of the stop, 46. Letters,
    // digits and the slash (47) lie above it and get a stop; the comma (44), the closing bracket
    // (41) and the exclamation mark (33) lie below it and do not.
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("already a stop") << "Done."
                                        << "Done.";
        QTest::newRow("bracket") << "Oops (again)"
                                 << "Oops (again)";
        QTest::newRow("exclamation") << "Owner must be a TForm!"
                                     << "Owner must be a TForm!";
        QTest::newRow("comma is below the stop") << "wait,"
                                                 << "wait,";
        QTest::newRow("slash is above the stop") << "a/b/"
                                                 << "a/b/.";
        // An empty message has no last character to compare and must come back empty, not as a
        // lone stop.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(hollow::WithFullStop(message), shown);
    }

    void fatalErrorText() {
        // The address is a made-up number that is only to be printed: 0x4A2F10 must appear as
        // sixteen upper-case hex digits, filled up with leading zeros.
        const void* at = reinterpret_cast<const void*>(quintptr{0x4A2F10});
        QCOMPARE(hollow::FatalErrorText("EOutOfResources", "Hollowdisk", at,
                                        "Not enough timers available"),
                 QStringLiteral("Exception EOutOfResources in module Hollowdisk at "
                                "00000000004A2F10.\nNot enough timers available."));
        // Here only a stop itself counts as an ending.
        QVERIFY(hollow::FatalErrorText("E", "m", at, "Owner must be a TForm!").endsWith("TForm!."));
        QVERIFY(hollow::FatalErrorText("E", "m", at, "Ends.").endsWith("\nEnds."));
        // With an empty message the text ends after the line break; the stop before it belongs to
        // the first line.
        QVERIFY(hollow::FatalErrorText("E", "m", at, "").endsWith(".\n"));
    }

    void outlineIsMadeFromPureBlackPixels_data() {
        QTest::addColumn<bool>("blackFirst");
        QTest::newRow("white listed first") << false;
        QTest::newRow("black listed first") << true;
    }
    void outlineIsMadeFromPureBlackPixels() {
        QFETCH(bool, blackFirst);
        // '#' black, '.' white, 'g' dark grey, 'n' near black (1, 0, 0).
        const QStringList rows = {
            "..........",
            ".####.....",
            ".#gg#..#..",  // a one-pixel black segment on its own
            ".####n....",
        };
        const QRgb black = qRgb(0, 0, 0);
        const QRgb white = qRgb(255, 255, 255);
        QImage mask(10, 4, QImage::Format_Indexed8);
        // Only entries 0 and 1 change places; grey stays 2 and near black stays 3. A rule that
        // looked at the index instead of the colour would fail in one of the two runs.
        mask.setColorTable(blackFirst ? QList<QRgb>{black, white, qRgb(64, 64, 64), qRgb(1, 0, 0)}
                                      : QList<QRgb>{white, black, qRgb(64, 64, 64), qRgb(1, 0, 0)});
        const int blackIndex = blackFirst ? 0 : 1;
        const int whiteIndex = blackFirst ? 1 : 0;
        for (int y = 0; y < rows.size(); ++y) {
            for (int x = 0; x < 10; ++x) {
                const QChar c = rows[y][x];
                // In an indexed image setPixel takes a position in the colour table, not a colour.
                // Every pixel is written, since a new QImage starts with undefined contents.
                mask.setPixel(x, y,
                              c == '#'   ? blackIndex
                              : c == 'g' ? 2
                              : c == 'n' ? 3
                                         : whiteIndex);
            }
        }
        const QRegion outline = hollow::OutlineFromMask(mask);
        for (int y = 0; y < rows.size(); ++y) {
            for (int x = 0; x < 10; ++x) {
                // Each of the 40 pixels is checked both ways: '#' must be inside, all others
                // outside. So the two grey pixels at (2,2) and (3,2) are a hole, and the near
                // black one at (5,3) is left out.
                QVERIFY2(outline.contains(QPoint(x, y)) == (rows[y][x] == '#'),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }

    void outlineOfAOneBitMask() {
        // The layout's masks are one bit deep; the rightmost black pixel of each run counts.
        QImage mask(8, 2, QImage::Format_Mono);
        mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Sets every pixel to entry 0, white, so that only the run drawn below is black.
        mask.fill(0);
        for (int x = 2; x <= 7; ++x) {
            mask.setPixel(x, 1, 1);
        }
        const QRegion outline = hollow::OutlineFromMask(mask);
        // Pixels 2 to 7 make a width of 6. The run ends on the last bit of the byte and on the
        // image's edge, where a run is easily left one pixel short.
        QCOMPARE(outline.boundingRect(), QRect(2, 1, 6, 1));
        QVERIFY(outline.contains(QPoint(7, 1)));
    }

    void outlineOfAOneBitMaskIsThatOfItsColours_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QList<QRgb>>("colours");
        const QRgb black = qRgb(0, 0, 0);
        const QRgb white = qRgb(255, 255, 255);
        const QRgb nearBlack = qRgb(0, 0, 1);
        // Format_Mono keeps the leftmost pixel in the highest bit of a byte, Format_MonoLSB in the
        // lowest. With four colour tables each, this gives eight rows.
        for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
            const char* order = format == QImage::Format_Mono ? "first bit high" : "first bit low";
            QTest::addRow("%s, white listed first", order) << format << QList<QRgb>{white, black};
            QTest::addRow("%s, black listed first", order) << format << QList<QRgb>{black, white};
            QTest::addRow("%s, near black and white", order)
                << format << QList<QRgb>{nearBlack, white};
            QTest::addRow("%s, both black (one with alpha)", order)
                << format << QList<QRgb>{qRgba(0, 0, 0, 0), black};
        }
    }
    void outlineOfAOneBitMaskIsThatOfItsColours() {
        QFETCH(QImage::Format, format);
        QFETCH(QList<QRgb>, colours);
        // 13 wide, so that rows end inside a byte; runs touch both edges.
        QImage mask(13, 6, format);
        mask.setColorTable(colours);
        unsigned bits = 0x2F5A3u;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                // A fixed starting value gives the same pattern in every run, and unsigned
                // arithmetic wraps by definition. Bit 16 is used because the lowest bit of such a
                // sequence merely alternates 0, 1, 0, 1.
                bits = bits * 1103515245u + 12345u;
                mask.setPixel(x, y, (bits >> 16) & 1u);
            }
        }
        const QRegion outline = hollow::OutlineFromMask(mask);
        // The same pixels spread out to 32 bits serve as the reference, so whatever is done for
        // one-bit masks must give the region their colours give.
        const QRegion fromColours =
            hollow::OutlineFromMask(mask.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(outline, fromColours);
    }

    void picturesReadAheadAreThePicturesReadDirectly() {
        hollow::LoadSkinResources();
        const QString skin = QStringLiteral(":/skin/skin.bmp");
        const QString mask = QStringLiteral(":/skin/mask.bmp");
        const QString icon = QStringLiteral(":/skin/icon.png");
        const QString missing = QStringLiteral(":/skin/missing.bmp");
        // Read in the reverse order of the thread's, so that files are found both decoded and
        // not yet begun; a file not listed, and a second read of a file, are read as ever.
        const QStringList reads{missing, icon, mask, skin, skin};
        std::vector<QImage> ahead;
        {
            // The object is not handed to TakeImageFile, so it has to stay alive while the
            // pictures are taken. The block ends it before the direct reads below.
            const hollow::ImageFilesAhead files({skin, mask, missing});
            for (const QString& file : reads) {
                ahead.push_back(hollow::TakeImageFile(file));
            }
        }
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            const QImage direct = hollow::ReadImageFile(reads[static_cast<qsizetype>(i)]);
            QVERIFY2(ahead[i] == direct, qPrintable(reads[static_cast<qsizetype>(i)]));
            // Two null images compare equal, so the comparison above would also pass if nothing
            // could be read. This demands a picture for every file but the missing one.
            QCOMPARE(ahead[i].isNull(), reads[static_cast<qsizetype>(i)] == missing);
        }
    }
};

// Creates only a QCoreApplication, so the tests need no display; code that needs a
// QGuiApplication, such as QPixmap, cannot be used here.
QTEST_GUILESS_MAIN(RulesTest)

#include "RulesTest.moc"
