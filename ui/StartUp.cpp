#include "StartUp.h"

#include <malloc.h>

#include <cstdio>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <thread>

#include "Forms.h"
#include "OwnFrame.h"
#include "SkinLabel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace hollow {

TForm1* WindowFactory::CreateForm1(SoundLibrary& sound) {
    return new TForm1(sound);
}
TForm2* WindowFactory::CreateForm2() {
    return new TForm2();
}
TForm3* WindowFactory::CreateForm3() {
    return new TForm3();
}

namespace {

// Last created first; the main window's destroy hook releases the sound library, so the music
// stops only after the windows have gone.
void DestroyWindows() {
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

void HideVisibleWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->hide();
        }
    }
}

// Shows the main window as the desktop started us. Desktops here hand over no show command, so
// this is the ordinary show: visible, in front, active.
void ShowMainWindow(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// Step 7: the desktop's fonts, looked up on a thread of their own while the main window gets its
// native window and starts the sound: the first label to measure its text then finds them ready
// instead of spending milliseconds on them before the main window can show. (Not earlier: the
// main window's timer is armed as it is built, and nothing should slow that step.)
std::jthread LookUpFontsAhead() {
    return std::jthread([] { QFontDatabase::families(); });
}

// Loads the fonts of a window's labels, which their first paint would load otherwise.
void LoadLabelFontsOf(const QWidget& window) {
    for (const TSkinLabel* label : window.findChildren<TSkinLabel*>()) {
        if (label->isVisibleTo(&window)) {
            (void)label->fontMetrics().height();
        }
    }
}

// Step 9: the labels' fonts load as the loop starts, while the window system maps the main
// window, so that its first paint is short and does not hold up the timer's first tick when that
// falls due. A timer, not a posted call: timers run in the order they fall due, so a first tick
// already due runs before it.
void LoadLabelFontsOnFirstRound(QWidget& window) {
    QTimer::singleShot(1, Qt::PreciseTimer, &window, [&window] { LoadLabelFontsOf(window); });
}

}  // namespace

void ShareOneMallocArena() {
    // The player's threads allocate little and seldom at the same moment; by default each one
    // that allocates gets an arena of its own (up to eight per core), and what a thread frees
    // stays resident in its arena, out of the others' reach.
    ::mallopt(M_ARENA_MAX, 1);
}

std::string HaltMessage(const QString& title, const SoundLibrary& sound) {
    std::string cause = sound.LastError();
    for (char& c : cause) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    if (cause.empty()) {
        cause = "no reason given";
    }
    return title.toStdString() + ": the sound output could not be started: " + cause;
}

int RunProgram(HollowApplication& app, SoundLibrary& sound, WindowFactory& factory) {
    // Steps 6 to 9 of the plan (StartUp.h).
    try {
        Form1 = factory.CreateForm1(sound);
    } catch (...) {
        app.GiveWindowsTheIcon();
        return app.ShowFatalError(std::current_exception());
    }
    // Only now that the main window's native window exists: given earlier, the icon would go to
    // the window system with it, before the main window's timer is armed.
    app.GiveWindowsTheIcon();

    const std::jthread fonts = LookUpFontsAhead();

    bool soundStarted = true;
    try {
        soundStarted = Form1->FormCreate();
    } catch (...) {
        app.ShowException(std::current_exception());
    }
    if (!soundStarted) {
        std::fprintf(stderr, "%s\n", HaltMessage(app.Title(), sound).c_str());
        DestroyWindows();
        return HollowApplication::kExitSoundRefused;
    }

    try {
        Form2 = factory.CreateForm2();
        Form3 = factory.CreateForm3();
        GiveOwnFrame(*Form2);
        GiveOwnFrame(*Form3);
    } catch (...) {
        const int code = app.ShowFatalError(std::current_exception());
        DestroyWindows();
        return code;
    }
    try {
        // Reads readme.nfo; a failure is shown now, before any window is visible, while the
        // main window's timer already ticks behind the box.
        Form3->FormCreate();
    } catch (...) {
        app.ShowException(std::current_exception());
    }

    // An end asked for while an error box was up has ended that box's loop; the main loop would
    // not know of it.
    int code = 0;
    if (!app.EndWasRequested()) {
        ShowMainWindow(*Form1);
        LoadLabelFontsOnFirstRound(*Form1);
        code = QApplication::exec();
    }
    app.EndServed();

    HideVisibleWindows();
    DestroyWindows();
    return code;
}

int RunProgram(HollowApplication& app, SoundLibrary& sound) {
    WindowFactory factory;
    return RunProgram(app, sound, factory);
}

}  // namespace hollow
