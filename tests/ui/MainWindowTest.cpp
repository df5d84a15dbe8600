// The main window built from its layout, driven with the fake sound library: the live tick, the
// outline, the fonts, and the pointer rules (hover highlight, click versus drag, overlaps).
#include <algorithm>
#include <iterator>
#include <thread>

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <QWindow>

#include "Errors.h"
#include "Forms.h"
#include "HollowApplication.h"
#include "MainWindowLayout.h"
#include "MaskOutline.h"
#include "RecordingSoundLibrary.h"
#include "SkinFonts.h"
#include "SkinLabel.h"
#include "TVrLevelBar.h"
#include "TVrSlider.h"
#include "TVrSpectrum.h"
#include "TrackCatalogue.h"
#include "TransImage.h"
#include "TransparentForm.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowTimer.h"

using hollow::testing::RecordingSoundLibrary;

namespace {

const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
// A point of the skin inside the outline and outside every other control.
const QPoint kSkin(320, 400);

QPoint CentreOf(const QWidget* control) {
    return control->geometry().center();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        sound_ = std::make_unique<RecordingSoundLibrary>();
        form_ = std::make_unique<TForm1>(*sound_);
        QVERIFY(form_->FormCreate());
    }
    void cleanup() {
        form_.reset();
        sound_.reset();
    }

    // For a timer, enabled means ticking, whichever way it is switched: through a plain
    // QWidget* (QWidget::setEnabled is not virtual) or together with its window.
    void timerStopsHoweverItIsDisabled() {
        TTimer* timer = form_->Timer1();
        QWidget* asWidget = timer;
        QVERIFY(timer->Ticking());
        asWidget->setEnabled(false);
        QVERIFY(!timer->Ticking());
        asWidget->setEnabled(true);
        QVERIFY(timer->Ticking());
        form_->setEnabled(false);
        QVERIFY(!timer->Ticking());
        form_->setEnabled(true);
        QVERIFY(timer->Ticking());
    }

    // A timer that cannot be had is an error, never a timer that silently does not tick. Qt
    // refuses a timer asked for from a thread other than the widget's.
    void armingWhenNoTimerCanBeHadIsAnError() {
        TTimer timer;
        timer.setInterval(0);
        QVERIFY(!timer.Ticking());
        QString error;
        std::thread([&] {
            try {
                timer.setInterval(30);
            } catch (const EOutOfResources& e) {
                error = QString::fromUtf8(e.what());
            }
        }).join();
        QCOMPARE(error, QStringLiteral("Not enough timers available"));
        QVERIFY(!timer.Ticking());
    }

    void timerIsArmedByTheLayoutAndTicksIntoTheRealWidgets() {
        QCOMPARE(form_->Timer1()->interval(), 30);
        // The first tick finds nothing playing and selects row 1.
        QTRY_COMPARE(form_->lbl_song()->text(), QStringLiteral("The Silent Vessel"));
        form_->Timer1()->setEnabled(false);
        QCOMPARE(form_->lbl_tracker()->text(), QStringLiteral("The Quietude"));
        QCOMPARE(form_->lbl_time()->text(), QStringLiteral("6:33"));
        QCOMPARE(form_->lbl_size()->text(), QStringLiteral("1,894k"));
        QCOMPARE(form_->lbl_format()->text(), QStringLiteral("XM"));
        QCOMPARE(form_->VrSlider1()->maxValue(), 12);

        sound_->level = 50u | (80u << 16);
        sound_->position = 3;
        sound_->fft[0] = 0.25f;
        sound_->fft[15] = 1.006f;
        form_->Timer1Timer();
        QCOMPARE(form_->leftlevel()->position(), 50);
        QCOMPARE(form_->rightlevel()->position(), 80);
        QCOMPARE(form_->VrSlider1()->position(), 3);
        QCOMPARE(form_->VrSpectrum1()->value(0), 25);
        QCOMPARE(form_->VrSpectrum1()->value(15), 99);
        // What the widgets show follows the numbers: 50 % lights half of a level bar.
        QCOMPARE(form_->leftlevel()->litSegments(), 16);
    }

    void designCaptionsAndColoursBeforeAnyTick() {
        form_->Timer1()->setEnabled(false);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("song"));
        QCOMPARE(form_->lbl_format()->text(), QStringLiteral("form"));
        QCOMPARE(form_->lbl_song()->fontColor(), QColor(255, 255, 255));
        QCOMPARE(form_->Label4()->text(), QStringLiteral("Burning (Hollow) Chamber"));
        QVERIFY(form_->lbl_cover()->fontBold());
        QVERIFY(!form_->lbl_close()->fontBold());
        QCOMPARE(form_->pos(), QPoint(192, 107));
        QVERIFY(form_->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(form_->TransparentForm1()->dragable());
        // The player reads the titles from the labels.
        QCOMPARE(form_->TitleCaption(10), std::string("Forsaken By The Dawn"));
    }

    void everyControlLiesInsideTheOutline() {
        const QRegion outline =
            form_->TransImage1()->Outline().translated(form_->TransImage1()->pos());
        QVERIFY(!outline.isEmpty());
        QCOMPARE(form_->mask(), outline);
        int checked = 0;
        for (QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == form_->TransImage1() || control->isHidden()) {
                continue;
            }
            QVERIFY2(QRegion(control->geometry()).subtracted(outline).isEmpty(),
                     qPrintable(control->objectName()));
            ++checked;
        }
        QCOMPARE(checked, 22);  // ten titles, five info labels, three commands, four widgets
        QVERIFY(outline.contains(kSkin));
        QCOMPARE(form_->childAt(kSkin), form_->TransImage1());
    }

    // The skin generator and the asset tests read the controls' places from the layout (through
    // a header made from it at build time); the built window must be what they read.
    void theLayoutFactsTheToolsReadAreTheBuiltWindows() {
        using hollow::layout::kMainWindowControls;
        QCOMPARE(form_->pos(), QPoint(hollow::layout::kWindowLeft, hollow::layout::kWindowTop));
        int shown = 0;
        for (QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == form_->TransImage1() || control->isHidden()) {
                continue;
            }
            ++shown;
            const auto fact = std::find_if(
                std::begin(kMainWindowControls), std::end(kMainWindowControls),
                [&](const auto& c) { return control->objectName() == QLatin1String(c.name); });
            QVERIFY2(fact != std::end(kMainWindowControls), qPrintable(control->objectName()));
            QCOMPARE(control->geometry(), QRect(fact->left, fact->top, fact->width, fact->height));
            QCOMPARE(control->metaObject()->className(), fact->widgetClass);
        }
        QCOMPARE(shown, static_cast<int>(std::size(kMainWindowControls)));
    }

    void theSkinIsDrawnUnscaledInsideTheOutlineAndNothingOutside() {
        // Also run at a device pixel ratio of 2: every skin pixel must then be a sharp 2 x 2
        // block of the same colour, the outline scaled with it.
        form_->Timer1()->setEnabled(false);
        const QImage skin = QImage(":/skin/skin.bmp").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(skin.size(), QSize(640, 480));
        const QImage shot = form_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const int scale = qRound(shot.devicePixelRatio());
        const bool scaled = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
        QCOMPARE(scale, scaled ? qRound(qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()) : 1);
        QCOMPARE(shot.size(), form_->size() * scale);
        const QRegion outline = form_->mask();
        int inside = 0;
        // A coarse grid over the whole window: skin pixels inside, clear paint outside.
        for (int y = 0; y < form_->height(); y += 7) {
            for (int x = 0; x < form_->width(); x += 7) {
                const QPoint p(x, y);
                for (int d = 0; d < scale * scale; ++d) {
                    const QPoint device = p * scale + QPoint(d % scale, d / scale);
                    if (!outline.contains(p)) {
                        QVERIFY2(qAlpha(shot.pixel(device)) == 0,
                                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    } else if (form_->childAt(p) == form_->TransImage1()) {
                        QCOMPARE(shot.pixel(device), skin.pixel(p));
                        ++inside;
                    }
                }
            }
        }
        QVERIFY(inside > 1000);
    }

    void everyLabelTextFitsItsRectangle() {
        for (TSkinLabel* label : form_->findChildren<TSkinLabel*>()) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            QVERIFY2(metrics.height() <= label->height(), qPrintable(label->text()));
            QVERIFY2(QFontInfo(label->font()).family().startsWith(hollow::kSkinFontStandIn),
                     qPrintable(QFontInfo(label->font()).family()));
            QCOMPARE(label->font().pixelSize(), 11);
        }
        // The longest title against its label, and the catalogue's longer details in theirs.
        const QFontMetrics metrics(form_->Label4()->font());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Burning (Hollow) Chamber")) <= 113);
        for (const auto& row : hollow::kTracks) {
            QVERIFY(metrics.horizontalAdvance(row.composer) <= form_->lbl_tracker()->width());
            QVERIFY(metrics.horizontalAdvance(row.size) <= form_->lbl_size()->width());
            QVERIFY(metrics.horizontalAdvance(row.duration) <= form_->lbl_time()->width());
        }
    }

    void hoverLightsOneLabelAndSwitchesDragging_data() {
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QString>("lit");  // object name of the lit label, empty for none
        QTest::addColumn<bool>("dragable");

        const QPoint skin = kSkin;
        const QPoint label3(190, 160);
        const QPoint label3and4(190, 168);  // the row the two titles share
        const QPoint song(400, 144);
        const QPoint meter(370, 241);
        const QPoint spectrum(400, 210);
        const QPoint infoOnly(410, 280);
        const QPoint infoAndCover(395, 288);  // the corner lbl_cover shares with lbl_info
        const QPoint exit(320, 304);

        QTest::newRow("title") << QList<QPoint>{skin, label3} << "Label3" << false;
        QTest::newRow("onto the next title")
            << QList<QPoint>{label3, label3and4} << "Label4" << false;
        QTest::newRow("back on the skin") << QList<QPoint>{label3, skin} << "" << true;
        QTest::newRow("info label keeps the lit title")
            << QList<QPoint>{label3, song} << "Label3" << false;
        QTest::newRow("meter keeps the lit title")
            << QList<QPoint>{label3, meter} << "Label3" << false;
        QTest::newRow("spectrum after the skin") << QList<QPoint>{skin, spectrum} << "" << true;
        QTest::newRow("info") << QList<QPoint>{skin, infoOnly} << "lbl_info" << false;
        QTest::newRow("cover lies above info")
            << QList<QPoint>{infoOnly, infoAndCover} << "lbl_cover" << false;
        QTest::newRow("exit") << QList<QPoint>{exit} << "lbl_close" << false;
    }

    void hoverLightsOneLabelAndSwitchesDragging() {
        QFETCH(QList<QPoint>, path);
        QFETCH(QString, lit);
        QFETCH(bool, dragable);
        ShowForm();
        for (const QPoint& point : path) {
            QTest::mouseMove(form_->windowHandle(), point);
        }
        const QList<TSkinLabel*> clickable = {
            form_->Label1(),  form_->Label2(),  form_->Label3(),    form_->Label4(),
            form_->Label5(),  form_->Label6(),  form_->Label7(),    form_->Label8(),
            form_->Label9(),  form_->Label10(), form_->lbl_close(), form_->lbl_cover(),
            form_->lbl_info()};
        for (TSkinLabel* label : clickable) {
            QColor expected = kSilver;
            if (label->objectName() == lit) {
                expected = label->objectName().startsWith("Label") ? kYellow : kRed;
            }
            QVERIFY2(label->fontColor() == expected, qPrintable(label->objectName()));
        }
        QCOMPARE(form_->TransparentForm1()->dragable(), dragable);
    }

    void resetHighlightTurnsEverythingSilverAndStopsDragging() {
        form_->Label7MouseMove();
        form_->lbl_infoMouseMove();
        QCOMPARE(form_->Label7()->fontColor(), kSilver);
        QCOMPARE(form_->lbl_info()->fontColor(), kRed);
        form_->TransImage1MouseMove();
        QVERIFY(form_->TransparentForm1()->dragable());
        form_->ResetHighlight();
        QCOMPARE(form_->lbl_info()->fontColor(), kSilver);
        QVERIFY(!form_->TransparentForm1()->dragable());
    }

    void aTitleReachedByMovingIsClickedAndTheWindowStays() {
        ShowForm();
        form_->Timer1()->setEnabled(false);
        const QPoint title = CentreOf(form_->Label5());
        QTest::mouseMove(form_->windowHandle(), title);
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, title);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("We Have Become Silence"));
        QCOMPARE(sound_->FileOf(form_->Controller().CurrentMusic()), std::string("orv-5.it"));
        QCOMPARE(form_->pos(), QPoint(192, 107));
    }

    void aPressWhileDragableMovesTheWindowAndClicksNothing_data() {
        QTest::addColumn<QPoint>("start");
        QTest::newRow("skin") << kSkin;
        QTest::newRow("info label after the skin") << QPoint(400, 160);
        QTest::newRow("level bar after the skin") << QPoint(370, 241);
        QTest::newRow("spectrum after the skin") << QPoint(400, 210);
    }

    void aPressWhileDragableMovesTheWindowAndClicksNothing() {
        QFETCH(QPoint, start);
        ShowForm();
        form_->Timer1()->setEnabled(false);
        QTest::mouseMove(form_->windowHandle(), kSkin);
        QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, start);
        QVERIFY(form_->TransparentForm1()->moving());
        // The window follows the pointer; the pointer stays on the same spot of the window.
        QTest::mouseMove(form_->windowHandle(), start + QPoint(30, 20));
        QCOMPARE(form_->pos(), QPoint(222, 127));
        QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, start);
        QVERIFY(!form_->TransparentForm1()->moving());
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("song"));
        QCOMPARE(sound_->calls.back(), std::string("Start"));  // nothing was selected
    }

    void aPressOnATitleBeforeAnyHoverMoves() {
        // The window appears under a resting pointer: the title hears only that the pointer
        // entered it. Qt delivers the press there as a move to the spot followed by the press;
        // that move moves nothing, so the stored True still holds and the press moves.
        ShowForm();
        form_->Timer1()->setEnabled(false);
        TSkinLabel* title = form_->Label1();
        const QPoint at(40, 8);
        const QPoint inWindow = title->mapTo(form_.get(), at);
        // As the window system tells it: the window is entered, and so the title.
        QEnterEvent windowEnter(inWindow, inWindow, title->mapToGlobal(at));
        QApplication::sendEvent(form_.get(), &windowEnter);
        QEnterEvent enter(at, at, title->mapToGlobal(at));
        QApplication::sendEvent(title, &enter);
        QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, inWindow);
        QVERIFY(form_->TransparentForm1()->moving());
        QCOMPARE(title->fontColor(), kSilver);
        QTest::mouseMove(form_->windowHandle(), inWindow + QPoint(-12, 5));
        QCOMPARE(form_->pos(), QPoint(180, 112));
        QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, inWindow);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("song"));
        QCOMPARE(title->fontColor(), kSilver);

        // Once dragging is off the same press and release are a click.
        form_->ResetHighlight();
        SendMouse(title, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!form_->TransparentForm1()->moving());
        SendMouse(title, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("The Silent Vessel"));
        // A release outside the label after the press is no click.
        form_->lbl_song()->setText("song");
        SendMouse(title, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(title, QEvent::MouseButtonRelease, QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("song"));
    }

    void aHoverHandledLateStillLightsTheTitleAndClicks_data() {
        QTest::addColumn<bool>("pressInTheSameBatch");
        QTest::newRow("press read with the moves") << true;
        QTest::newRow("press after the loop turned") << false;
    }

    void aHoverHandledLateStillLightsTheTitleAndClicks() {
        // A busy program reads the pointer's way in from the skin onto a title all at once,
        // before its event loop takes another turn; the press may come in the same batch.
        QFETCH(bool, pressInTheSameBatch);
        ShowForm();
        form_->Timer1()->setEnabled(false);
        const QPoint title = CentreOf(form_->Label5());
        QWindow* window = form_->windowHandle();
        QEnterEvent enter(kSkin, kSkin, window->mapToGlobal(kSkin));
        QApplication::sendEvent(window, &enter);
        SendToWindow(QEvent::MouseMove, kSkin, Qt::NoButton, Qt::NoButton);
        SendToWindow(QEvent::MouseMove, title, Qt::NoButton, Qt::NoButton);
        if (!pressInTheSameBatch) {
            QCoreApplication::sendPostedEvents();
            QCOMPARE(form_->Label5()->fontColor(), kYellow);
            QVERIFY(!form_->TransparentForm1()->dragable());
        }
        SendToWindow(QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!form_->TransparentForm1()->moving());
        SendToWindow(QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("We Have Become Silence"));
        QCOMPARE(form_->pos(), QPoint(192, 107));
        QCOMPARE(form_->Label5()->fontColor(), kYellow);
    }

    void rightPressesDoubleClicksAndTheSliderStartNoMove() {
        ShowForm();
        form_->Timer1()->setEnabled(false);
        QTest::mouseMove(form_->windowHandle(), kSkin);
        QTest::mousePress(form_->windowHandle(), Qt::RightButton, {}, kSkin);
        QVERIFY(!form_->TransparentForm1()->moving());
        QTest::mouseRelease(form_->windowHandle(), Qt::RightButton, {}, kSkin);

        // The second press of a double click arrives as a double click: no second move.
        QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, kSkin);
        QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, kSkin);
        QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, kSkin);
        QCOMPARE(form_->pos(), QPoint(192, 107));

        const QPoint thumb(form_->VrSlider1()->x() + form_->VrSlider1()->thumbX() + 2,
                           form_->VrSlider1()->y() + 4);
        QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, thumb);
        QVERIFY(!form_->TransparentForm1()->moving());
        QVERIFY(form_->VrSlider1()->dragging());
        QTest::mouseMove(form_->windowHandle(), thumb + QPoint(40, 0));
        QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, thumb + QPoint(40, 0));
        QCOMPARE(form_->pos(), QPoint(192, 107));
        QVERIFY(form_->VrSlider1()->position() > 0);
    }

    void infoAndCoverShowTheirWindowsAndExitEndsTheLoop() {
        ShowForm();
        form_->Timer1()->setEnabled(false);
        TForm2 cover;
        TForm3 info;
        Form2 = &cover;
        Form3 = &info;
        for (TSkinLabel* label : {form_->lbl_info(), form_->lbl_cover()}) {
            QTest::mouseMove(form_->windowHandle(), CentreOf(label));
            QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, CentreOf(label));
        }
        QVERIFY(cover.isVisible());
        QVERIFY(info.isVisible());

        // Exit ends the running loop; the window itself stays up for the shutdown to take down.
        // The click and then a check are queued in this order, so the check runs right after
        // the click however slow the machine: a loop the click did not end is ended with 99.
        QEventLoop loop;
        QMetaObject::invokeMethod(
            this,
            [this] {
                QTest::mouseMove(form_->windowHandle(), CentreOf(form_->lbl_close()));
                QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                                  CentreOf(form_->lbl_close()));
            },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &loop,  // dropped with the loop should the loop end before it
            [&loop] {
                if (loop.isRunning()) {
                    loop.exit(99);
                }
            },
            Qt::QueuedConnection);
        QCOMPARE(loop.exec(), 0);
        QVERIFY(form_->isVisible());
        Form2 = nullptr;
        Form3 = nullptr;
    }

    void theShapingComponentBelongsOnAWindow() {
        QWidget window;
        QWidget inner(&window);
        QVERIFY_THROWS_EXCEPTION(ENotifyError, TTransparentForm{&inner});
        QVERIFY_THROWS_EXCEPTION(ENotifyError, TTransparentForm{nullptr});
    }

  private:
    // A pointer event as the window system hands it to the window, handled at once: the event
    // loop takes no turn in between.
    void SendToWindow(QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
        QWindow* window = form_->windowHandle();
        QMouseEvent event(type, at, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier);
        event.setTimestamp(++timestamp_);
        QApplication::sendEvent(window, &event);
    }

    static void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    void ShowForm() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    std::unique_ptr<RecordingSoundLibrary> sound_;
    std::unique_ptr<TForm1> form_;
    quint64 timestamp_ = 0;
};

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
