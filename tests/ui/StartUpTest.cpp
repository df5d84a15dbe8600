// The program's start-up, halt, fatal error and shutdown, run with the fake sound library.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "Errors.h"
#include "Forms.h"
#include "HollowApplication.h"
#include "ImageFile.h"
#include "RecordingSoundLibrary.h"
#include "ShowWindow.h"
#include "SkinLabel.h"
#include "StartUp.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowTimer.h"

using hollow::testing::RecordingSoundLibrary;

namespace {

// The program's icon, as the task bar and title bars get it.
bool IsProgramIcon(const QIcon& icon) {
    // A null icon or an unreadable picture counts as no match. The pixmap is asked for at the
    // picture's own size, and both sides get one format because QImage's comparison also takes the
    // format into account.
    const QImage picture = hollow::ReadImageFile(QStringLiteral(":/skin/icon.png"));
    return !icon.isNull() && !picture.isNull() &&
           icon.pixmap(picture.size())
                   .toImage()
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Counts every visible top-level widget of the application, so an open message box would count as
// well as the forms.
int VisibleWindows() {
    const auto windows = QApplication::topLevelWidgets();
    return static_cast<int>(
        std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }));
}

// Puts the library's start and release into the same log as the windows' lives.
class LoggingSoundLibrary : public RecordingSoundLibrary {
  public:
    // Only a reference is kept, so the log must outlive the library.
    explicit LoggingSoundLibrary(QStringList& log) : log_(log) {}
    std::uint32_t Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                       std::uintptr_t window) override {
        log_ << "Init";
        return RecordingSoundLibrary::Init(device, freq, flags, window);
    }
    std::uint32_t Free() override {
        // The count is taken before the release is passed on, so it tells whether windows were
        // still on screen at that moment.
        log_ << QStringLiteral("Free with %1 windows visible").arg(VisibleWindows());
        return RecordingSoundLibrary::Free();
    }

  private:
    QStringList& log_;
};

// Builds the real forms through the base class and logs each creation and destruction. A fail flag
// makes the creation throw after it was logged but before a form exists, so the log then has a
// "create" entry with no matching "destroyed" one.
class LoggingFactory : public hollow::WindowFactory {
  public:
    explicit LoggingFactory(QStringList& log) : log_(log) {}
    bool failForm1 = false;
    bool failForm2 = false;

    TForm1* CreateForm1(hollow::SoundLibrary& sound) override {
        log_ << "create Form1";
        if (failForm1) {
            throw EInvalidGraphic("Cannot read the picture :/skin/skin.bmp");
        }
        return Watch(WindowFactory::CreateForm1(sound), "Form1");
    }
    TForm2* CreateForm2() override {
        log_ << "create Form2";
        if (failForm2) {
            throw ENotifyError("Owner must be a TForm!");
        }
        return Watch(WindowFactory::CreateForm2(), "Form2");
    }
    TForm3* CreateForm3() override {
        log_ << "create Form3";
        return Watch(WindowFactory::CreateForm3(), "Form3");
    }

  private:
    // QObject emits destroyed from its own destructor, after those of the derived form have run,
    // so anything the form logs while being torn down comes before its "destroyed" entry. The
    // lambda uses this factory, which must therefore outlive the forms; the name is copied because
    // the caller's string is temporary.
    template <typename Form>
    Form* Watch(Form* form, const QString& name) {
        QObject::connect(form, &QObject::destroyed, [this, name] { log_ << "destroyed " + name; });
        return form;
    }
    QStringList& log_;
};

}  // namespace

// Runs the whole program, or a single form, inside the test process. RunProgram returns only when
// the program has ended, so a test queues its actions beforehand with a timer or does them from an
// error presenter, and checks the results afterwards. Presenters stand in for message boxes and
// write their text to boxes_, while the logging helpers write to log_. All tests share one
// application object, one folder and these two lists, which init resets before each test.
class StartUpTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(folder_.isValid());
        // The program is to find readme.nfo in the current folder, so that is moved to the
        // temporary one. The file is removed here, and a test that needs it writes it anew.
        QDir::setCurrent(folder_.path());
        QFile::remove("readme.nfo");
        log_.clear();
        boxes_.clear();
        // Each run starts as a fresh program does, with no icon given to the windows yet.
        QApplication::setWindowIcon(QIcon());
        // Setting both presenters again also drops those a previous test installed, whose lambdas
        // refer to local variables that are gone by now.
        app()->SetErrorPresenter([this](const QString& caption, const QString& text) {
            boxes_ << caption + " | " + text;
        });
        app()->SetFatalPresenter([this](const QString& caption, const QString& text) {
            boxes_ << caption + " | " + text;
        });
    }

    void startsInOrderRunsAndShutsDownInReverse() {
        // Without the file the start would show an error box, and the test expects none.
        WriteReadme("Varnok Hollow\r\n");
        LoggingSoundLibrary sound(log_);
        LoggingFactory factory(log_);
        std::size_t callsAtClose = 0;
        // Queued before RunProgram and run by the event loop inside it. The locals captured by
        // reference stay valid because RunProgram does not return before the loop has ended.
        QTimer::singleShot(0, this, [&] {
            // Once the album has started by itself, however long a loaded machine takes (checked
            // once the program has ended: a failure here must not keep it from ending).
            (void)QTest::qWaitFor([&] { return Contains(sound.calls, kFirstLoad); }, kPatience);
            log_ << QStringLiteral("running: Form1 %1, Form2 %2, Form3 %3")
                        .arg(Form1->isVisible())
                        .arg(static_cast<QWidget*>(Form2)->isVisible())
                        .arg(static_cast<QWidget*>(Form3)->isVisible());
            log_ << QStringLiteral("icons: Form1 %1, Form2 %2, Form3 %3")
                        .arg(IsProgramIcon(Form1->windowIcon()))
                        .arg(IsProgramIcon(static_cast<QWidget*>(Form2)->windowIcon()))
                        .arg(IsProgramIcon(static_cast<QWidget*>(Form3)->windowIcon()));
            // Closing Info or Cover only hides them, also with the main window minimised.
            Form1->showMinimized();
            for (QWidget* window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
                hollow::ShowWindow(*window);
                window->close();
            }
            // The delay gives a wrongly triggered quit time to take effect; the loop would then
            // end and the "still running" entry would be missing from the log.
            QTimer::singleShot(100, this, [&] {
                log_ << QStringLiteral("still running, Form2 %1, Form3 %2")
                            .arg(static_cast<QWidget*>(Form2)->isVisible())
                            .arg(static_cast<QWidget*>(Form3)->isVisible());
                // Marks the position in the recorded calls just before closing, so that the calls
                // made after it can be cut out below.
                callsAtClose = sound.calls.size();
                Form1->close();  // as the window manager's close does
            });
        });

        QCOMPARE(hollow::RunProgram(*app(), sound, factory), 0);

        // Creation runs Form1, Form2, Form3 and destruction the other way round, with the sound
        // library released between Form2 and Form1. The ones and zeros are printed booleans.
        QCOMPARE(
            log_,
            QStringList({"create Form1", "Init", "create Form2", "create Form3",
                         "running: Form1 1, Form2 0, Form3 0", "icons: Form1 1, Form2 1, Form3 1",
                         "still running, Form2 0, Form3 0", "destroyed Form3", "destroyed Form2",
                         "Free with 0 windows visible", "destroyed Form1"}));
        QVERIFY(boxes_.isEmpty());
        // The global form pointers must be cleared, not left pointing at destroyed windows.
        QVERIFY(Form1 == nullptr && Form2 == nullptr && Form3 == nullptr);
        // The album started by itself, and nothing ticked after the quit.
        QVERIFY(Contains(sound.calls, kFirstLoad));
        // Takes the calls from the marked position on. Any query by a late tick would stand beside
        // the single "Free" and fail the comparison.
        const auto afterClose =
            std::vector<std::string>(sound.calls.begin() + callsAtClose, sound.calls.end());
        QCOMPARE(afterClose, std::vector<std::string>{"Free"});
    }

    // init has removed readme.nfo, and this test does not write it. The presenter plays the box:
    // it counts windows, waits for the music, then queues the exit, which runs once control is
    // back in an event loop.
    void aMissingReadmeIsShownBeforeAnyWindowWhileMusicStarts() {
        LoggingSoundLibrary sound(log_);
        LoggingFactory factory(log_);
        bool loadedBehindBox = false;
        // Starts at -1 so that a presenter that was never called cannot pass for one that saw 0
        // windows.
        int visibleDuringBox = -1;
        app()->SetErrorPresenter([&](const QString& caption, const QString& text) {
            boxes_ << caption + " | " + text;
            visibleDuringBox = VisibleWindows();
            // The box's own loop lets the main window's timer tick.
            loadedBehindBox =
                QTest::qWaitFor([&] { return Contains(sound.calls, kFirstLoad); }, kPatience);
            // Exit, once the main window is up.
            QTimer::singleShot(0, [] { Form1->lbl_closeClick(); });
        });

        QCOMPARE(hollow::RunProgram(*app(), sound, factory), 0);

        QCOMPARE(boxes_, QStringList{app()->Title() + " | File not found."});
        QCOMPARE(visibleDuringBox, 0);
        QVERIFY(loadedBehindBox);
        QCOMPARE(log_.last(), QStringLiteral("destroyed Form1"));
    }

    void aRefusingSoundLibraryHaltsWithoutAWindow() {
        WriteReadme("x\r\n");
        LoggingSoundLibrary sound(log_);
        // Makes Init report failure, which RunProgram must turn into exit code 2; a window that
        // cannot be built gives 1 instead.
        sound.initSucceeds = false;
        LoggingFactory factory(log_);

        QCOMPARE(hollow::RunProgram(*app(), sound, factory), 2);

        // Form2 and Form3, and so the reading of readme.nfo, never came to be.
        QCOMPARE(log_, QStringList({"create Form1", "Init", "Free with 0 windows visible",
                                    "destroyed Form1"}));
        QVERIFY(boxes_.isEmpty());
        // The two calls are Init and Free: the library is released even though it refused to
        // start.
        QCOMPARE(sound.calls.size(), std::size_t{2});
        const std::string line = hollow::HaltMessage(app()->Title(), sound);
        QVERIFY(line.find("no output device") != std::string::npos);
        // The halt message has to stay on one line.
        QVERIFY(line.find('\n') == std::string::npos);
    }

    void aWindowThatCannotBeBuiltEndsTheProgram() {
        WriteReadme("x\r\n");
        LoggingSoundLibrary sound(log_);
        LoggingFactory factory(log_);
        factory.failForm2 = true;

        QCOMPARE(hollow::RunProgram(*app(), sound, factory), 1);

        // Form2 threw while being created, so it has no "destroyed" entry and Form3 is never asked
        // for. What existed by then, the library and Form1, is still released in the usual order.
        QCOMPARE(log_, QStringList({"create Form1", "Init", "create Form2",
                                    "Free with 0 windows visible", "destroyed Form1"}));
        QCOMPARE(boxes_.size(), 1);
        const QString box = boxes_.first();
        // The address after "at" differs between builds and runs, so only the text before and
        // after it is compared.
        QVERIFY2(box.startsWith("Application Error | Exception ENotifyError in module "
                                "ui_startup_tests at "),
                 qPrintable(box));
        QVERIFY2(box.endsWith(".\nOwner must be a TForm!."), qPrintable(box));
    }

    void aMainWindowThatCannotBeBuiltEndsTheProgramWithTheIconOnItsBox() {
        WriteReadme("x\r\n");
        LoggingSoundLibrary sound(log_);
        LoggingFactory factory(log_);
        factory.failForm1 = true;
        bool boxHasIcon = false;
        app()->SetFatalPresenter([&](const QString& caption, const QString& text) {
            boxes_ << caption + " | " + text;
            // Read at the moment the box would appear. init cleared the icon, so it must have been
            // set in this run, before Form1 was attempted.
            boxHasIcon = IsProgramIcon(QApplication::windowIcon());
        });

        QCOMPARE(hollow::RunProgram(*app(), sound, factory), 1);

        // Form1 never came to be, so there is nothing to destroy, and the sound library is neither
        // started nor released.
        QCOMPARE(log_, QStringList{"create Form1"});
        QVERIFY(sound.calls.empty());
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_.first().startsWith("Application Error | Exception EInvalidGraphic"),
                 qPrintable(boxes_.first()));
        QVERIFY(boxHasIcon);
    }

    // Uses a form directly, without RunProgram; the QTRY macros run the event loop that lets its
    // timer tick. One failure comes from a tick, the other from a click on a title.
    void errorsInTicksAndClicksAreShownAndTheProgramGoesOn() {
        class FailingLibrary : public RecordingSoundLibrary {
          public:
            int failAt = 3;
            int queries = 0;
            std::uint32_t ChannelIsActive(hollow::MusicHandle handle) override {
                // Compares for equality, so only the third query throws; later ones go through and
                // can show that the timer survived.
                if (++queries == failAt) {
                    throw std::runtime_error("Boom");
                }
                return RecordingSoundLibrary::ChannelIsActive(handle);
            }
            hollow::MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                                          std::uint32_t length, std::uint32_t flags) override {
                if (std::string(file) == "orv-7.xm") {
                    throw std::runtime_error("Cannot load (7)");
                }
                return RecordingSoundLibrary::MusicLoad(fromMemory, file, offset, length, flags);
            }
        } sound;
        // Declared after the library it refers to, and so destroyed before it.
        TForm1 form(sound);
        QVERIFY(form.FormCreate());
        QTRY_COMPARE(boxes_, QStringList{app()->Title() + " | Boom."});
        QTRY_VERIFY(sound.queries > 5);  // the timer goes on after the box

        // Stops the ticks so that they cannot change the labels or add boxes while the click is
        // checked.
        form.Timer1()->setEnabled(false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ResetHighlight();
        QTest::mouseClick(form.Label7(), Qt::LeftButton);
        // No stop is added here because the message ends in a bracket, while "Boom" above got one
        // after its letter.
        QCOMPARE(boxes_.last(), app()->Title() + " | Cannot load (7)");
        // The handler's work stopped at the failure: the details show, the number moved on.
        QCOMPARE(form.lbl_song()->text(), QStringLiteral("Vortex"));
    }

    void ticksGoOnWhileATicksOwnErrorIsShown() {
        class FailingOnce : public RecordingSoundLibrary {
          public:
            int queries = 0;
            std::uint32_t ChannelIsActive(hollow::MusicHandle handle) override {
                if (++queries == 2) {
                    throw std::runtime_error("Boom");
                }
                return RecordingSoundLibrary::ChannelIsActive(handle);
            }
        } sound;
        // Stays at -1 until the presenter has finished, which is what the wait below looks for.
        int queriesWhileUp = -1;
        // A box that stays up until a few ticks have come, running its own loop as a real one
        // does.
        app()->SetErrorPresenter([&](const QString&, const QString&) {
            // The second query has already been counted when the box opens, so only queries made
            // while it is up enter the difference. More than three are required, which shows that
            // ticks are not held back until the box closes.
            const int before = sound.queries;
            (void)QTest::qWaitFor([&] { return sound.queries - before > 3; }, kPatience);
            queriesWhileUp = sound.queries - before;
        });
        TForm1 form(sound);
        QVERIFY(form.FormCreate());
        QTRY_VERIFY(queriesWhileUp >= 0);
        QVERIFY2(queriesWhileUp > 3, qPrintable(QString::number(queriesWhileUp)));
    }

    void theErrorBoxIsAModalStopBoxWithOneOk() {
        // Uses the real message box instead of a recording presenter. ShowError then blocks until
        // OK is pressed, so the timer queued below inspects and closes the box from within the
        // box's own loop.
        app()->SetErrorPresenter(hollow::ShowCriticalBox);
        QString seen;
        int ticksDuringBox = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticksDuringBox; });
        tick.start(10);
        QTimer::singleShot(0, this, [&] {
            // The box is up, and the timer has gone on ticking under it.
            (void)QTest::qWaitFor(
                [&] { return QApplication::activeModalWidget() != nullptr && ticksDuringBox > 3; },
                kPatience);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            seen = QStringLiteral("%1 | %2 | %3 | %4 | %5")
                       .arg(box->windowTitle(), box->text())
                       .arg(box->icon() == QMessageBox::Critical)
                       .arg(box->buttons().size())
                       .arg(box->isModal() && box->windowModality() == Qt::ApplicationModal);
            box->button(QMessageBox::Ok)->click();
        });
        app()->ShowError("<b>File not found</b>");
        // The tags must arrive in the box's text unchanged, and a stop is added because '>' (62)
        // lies above '.' (46). The three ones stand for the critical icon, the single button and
        // application modality.
        QCOMPARE(seen, app()->Title() + " | <b>File not found</b>. | 1 | 1 | 1");
        QVERIFY(ticksDuringBox > 3);
    }

    // Sent and posted events both pass through the application's notify, so one handler there can
    // catch what any receiver throws. The sent event may live on the stack; the posted one must
    // come from new, because the queue deletes it after delivery.
    void anErrorAnywhereElseInDispatchIsCaughtByTheApplication() {
        struct Failing : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User) {
                    throw std::runtime_error("Window message failed!");
                }
                return QObject::event(e);
            }
        } receiver;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(boxes_, QStringList({app()->Title() + " | Window message failed!",
                                      app()->Title() + " | Window message failed!"}));
    }

  private:
    // How long a wait for something the loop must bring may take before it counts as a failure.
    static constexpr int kPatience = 30'000;
    // A whole recorded call as text, with its values in the order of MusicLoad's parameters.
    // Contains looks for an exact match, so a change in any value would make the waits run out.
    static constexpr const char* kFirstLoad = "MusicLoad 0 orv-1.xm 0 0 1";

    static hollow::HollowApplication* app() { return hollow::HollowApplication::Instance(); }
    static bool Contains(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Writes to the current folder, so it relies on init having set that. The file is closed when
    // the helper returns, and its text is thus on disk before the program reads it.
    static void WriteReadme(const QByteArray& text) {
        QFile file("readme.nfo");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // One folder serves all tests and is deleted with the test object.
    QTemporaryDir folder_;
    QStringList log_;
    QStringList boxes_;
};

int main(int argc, char** argv) {
    // A plain QApplication would not do: the tests reach the application through
    // HollowApplication::Instance and rely on its handling of exceptions. It is declared first so
    // that it outlives the test object.
    hollow::HollowApplication app(argc, argv);
    StartUpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartUpTest.moc"
