// Prints, for readme.nfo files of many kinds (huge, one endless line, only line ends, noise, a
// device), how long the window thread is busy with each step of the Info window: reading at
// start-up, building and showing the text box, paging through it and jumping to its end, and the
// program's peak resident memory after each. Times are the window thread's processor time.
//
//   bench_info_text [CASE...]     (default: every case; QT_QPA_PLATFORM defaults to offscreen)

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Unit3.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
};

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Noise(std::size_t size, bool withLineEnds) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        do {
            byte = static_cast<char>(random() & 0xFF);
        } while (byte == '\x1A' || (!withLineEnds && byte == '\r'));
    }
    return bytes;
}

std::string Prose(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    static const char* const kWords[] = {"music", "disk",  "tracker", "the",
                                         "of",    "album", "\xB0\xB1"};
    std::mt19937 random(3);
    std::size_t column = 0;
    while (bytes.size() < size) {
        const std::string word = kWords[random() % 7];
        bytes += word + ' ';
        column += word.size() + 1;
        if (column > 70) {
            bytes += "\r\n";
            column = 0;
        }
    }
    return bytes;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"prose-50MB", [](const fs::path& f) { WriteBytes(f, Prose(50u << 20)); }},
        {"one-line-10MB", [](const fs::path& f) { WriteBytes(f, std::string(10u << 20, 'x')); }},
        {"words-line-10MB",
         [](const fs::path& f) {
             std::string line = Prose(10u << 20);
             std::erase(line, '\r');
             std::erase(line, '\n');
             WriteBytes(f, line);
         }},
        {"cr-only-5MB", [](const fs::path& f) { WriteBytes(f, std::string(5u << 20, '\r')); }},
        {"noise-5MB", [](const fs::path& f) { WriteBytes(f, Noise(5u << 20, true)); }},
        {"noise-line-1MB", [](const fs::path& f) { WriteBytes(f, Noise(1u << 20, false)); }},
        {"dev-zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
    };
    return cases;
}

// The window thread's own processor time, in milliseconds: what a step costs on an idle
// machine, whatever else the machine is doing meanwhile.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times steps by the thread's processor time, which a busy machine does not inflate.
class Stopwatch {
  public:
    void restart() { start_ = ThreadMilliseconds(); }
    double elapsed() const { return ThreadMilliseconds() - start_; }

  private:
    double start_ = ThreadMilliseconds();
};

double Milliseconds(const Stopwatch& clock) {
    return clock.elapsed();
}

long PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Lets the window system and Qt handle everything pending, painting included.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
    Settle();
}

void Run(const Case& c, const fs::path& folder) {
    const fs::path file = folder / "readme.nfo";
    fs::remove(file);
    c.make(file);
    fs::current_path(folder);

    Stopwatch clock;
    TForm3 form;
    clock.restart();
    try {
        form.FormCreate();
    } catch (const std::exception& error) {
        std::printf("  (read failed: %s)\n", error.what());
    }
    const double read = Milliseconds(clock);

    clock.restart();
    QPlainTextEdit* memo = form.Memo1();
    const double fill = Milliseconds(clock);

    clock.restart();
    form.show();
    Settle();
    const double show = Milliseconds(clock);

    double worstPage = 0;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        Key(memo, Qt::Key_PageDown);
        worstPage = std::max(worstPage, Milliseconds(clock));
    }
    clock.restart();
    Key(memo, Qt::Key_End, Qt::ControlModifier);
    const double toEnd = Milliseconds(clock);
    clock.restart();
    Key(memo, Qt::Key_Home, Qt::ControlModifier);
    const double toStart = Milliseconds(clock);
    clock.restart();
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum() / 2);
    Settle();
    const double toMiddle = Milliseconds(clock);

    std::printf(
        "%-16s read %7.1f  fill %7.1f  show %7.1f  page(worst) %7.1f  end %7.1f  start %7.1f  "
        "middle %7.1f ms  blocks %d  peak RSS %ld MB\n",
        c.name, read, fill, show, worstPage, toEnd, toStart, toMiddle,
        memo->document()->blockCount(), PeakRssMegabytes());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    char pattern[] = "/tmp/info-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path folder = pattern;
    for (const Case& c : Cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) {
            wanted = wanted || std::string(argv[i]) == c.name;
        }
        if (wanted) {
            Run(c, folder);
        }
    }
    fs::current_path("/");
    fs::remove_all(folder);
    return 0;
}
