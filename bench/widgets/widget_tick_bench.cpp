// Prints what one tick's writes (two level bars, sixteen spectrum columns, the slider) cost,
// including the repaints they cause, when every value changes and when none does.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. On xcb the meters are
// also measured the way the main window draws them: each on its own X window, one batch per tick.
// The widgets carry the program's accessibility interfaces: on a desktop whose accessibility bus
// is up (accessibility_tick.py starts one, with a listener) it prints the same figures with
// assistive technology listening. The slider moves every fourth tick here, far more often than a
// song's order changes, so what it tells the listener is over-counted.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

#include "AccessibleFactory.h"
#include "Platform.h"
#include "TVrLevelBar.h"
#include "TVrSlider.h"
#include "TVrSpectrum.h"

namespace {

struct Panel {
    QWidget window;
    TVrLevelBar right{&window};
    TVrLevelBar left{&window};
    TVrSpectrum spectrum{&window};
    TVrSlider slider{&window};

    Panel() {
        window.resize(140, 80);
        right.setGeometry(64, 46, 65, 8);
        left.setGeometry(0, 46, 65, 8);
        left.setProgressStyle(TVrLevelBar::psTopRight);
        spectrum.setGeometry(8, 0, 115, 47);
        slider.setGeometry(8, 56, 113, 9);
        slider.setMaxValue(24);
    }

    // One tick's writes; `tick` decides the values, so equal ticks write equal values.
    void write(int tick) {
        left.setPosition((tick * 37) % 101);
        right.setPosition((tick * 53 + 20) % 101);
        for (int c = 0; c < 16; ++c) {
            spectrum.setValue(c, (tick * 7 + c * 13) % 60);
        }
        slider.setPosition((tick / 4) % 25);
    }
};

// Microseconds per tick, painting included.
double Measure(Panel& panel, int ticks, bool changing) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i) {
        panel.write(changing ? i : 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1000.0 / ticks;
}

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// CPU microseconds per tick as the main window's tick writes: in one batch, shown at its end.
// The ticks follow each other at once, so what the window system does meanwhile is not counted.
double MeasureBatched(Panel& panel, int ticks, bool changing) {
    const double start = ThreadCpuMicroseconds();
    for (int i = 0; i < ticks; ++i) {
        const TVrUpdateBatch batch{&panel.left, &panel.right, &panel.spectrum, &panel.slider};
        panel.write(changing ? i : 0);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return (ThreadCpuMicroseconds() - start) / ticks;
}

// Microseconds per tick for the write calls alone (repaints only scheduled).
double MeasureWritesOnly(Panel& panel, int ticks, bool changing) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i) {
        panel.write(changing ? i : 0);
    }
    const double perTick = static_cast<double>(clock.nsecsElapsed()) / 1000.0 / ticks;
    QCoreApplication::processEvents();
    return perTick;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    hollow::InstallAccessibleFactory();
    Panel panel;
    panel.window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(panel.window.windowHandle() && panel.window.windowHandle()->isExposed()) &&
           waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!panel.window.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window never became visible\n");
        return 1;
    }
    // The accessibility bridge comes up while the loop runs; where one is expected
    // (HOLLOW_BENCH_AT set), give it a moment.
    while (!QAccessible::isActive() && !qEnvironmentVariableIsEmpty("HOLLOW_BENCH_AT") &&
           waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("assistive technology: %s\n", QAccessible::isActive() ? "listening" : "none");
    constexpr int kTicks = 5000;
    Measure(panel, 200, true);  // warm up caches and the backing store

    const double changing = Measure(panel, kTicks, true);
    panel.write(0);
    QCoreApplication::processEvents();
    const double unchanged = Measure(panel, kTicks, false);
    const double writesChanging = MeasureWritesOnly(panel, kTicks, true);
    panel.write(0);
    QCoreApplication::processEvents();
    const double writesUnchanged = MeasureWritesOnly(panel, kTicks, false);

    std::printf("one tick = 2 level bars + 16 spectrum columns + slider position (%d ticks)\n",
                kTicks);
    std::printf("  values change, with repaint : %8.2f us/tick\n", changing);
    std::printf("  values unchanged, with loop : %8.2f us/tick\n", unchanged);
    std::printf("  values change, writes only  : %8.3f us/tick\n", writesChanging);
    std::printf("  values unchanged, writes    : %8.3f us/tick\n", writesUnchanged);
    const double batched = MeasureBatched(panel, kTicks, true);
    std::printf("  values change, one batch    : %8.2f us CPU/tick\n", batched);
    // Lowest first, as the main window stacks them.
    const hollow::Platform& platform = hollow::Platform::Current();
    if (panel.right.drawOnOwnWindow(platform.OwnWindowFor(panel.right)) &&
        panel.left.drawOnOwnWindow(platform.OwnWindowFor(panel.left)) &&
        panel.spectrum.drawOnOwnWindow(platform.OwnWindowFor(panel.spectrum))) {
        QCoreApplication::processEvents();
        MeasureBatched(panel, 200, true);
        const double own = MeasureBatched(panel, kTicks, true);
        std::printf("  values change, own windows  : %8.2f us CPU/tick\n", own);
    }
    std::printf("  tick budget                 : %8.2f us (30 ms)\n", 30000.0);
    return 0;
}
