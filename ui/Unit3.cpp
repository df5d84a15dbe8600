#include "Unit3.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>

#include "Cp437.h"
#include "ReadmeFile.h"
#include "ui_Unit3.h"

namespace {
// Bare on purpose: the readme sits beside the music in the working directory, not beside the
// program.
constexpr char kReadmeName[] = "readme.nfo";
}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm3>()) {
    // Close and minimise, no maximise: the window has one size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Closing a secondary window hides it and must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    ui_->setupUi(this);
    // A window's own position is not part of what a layout file builds; it is kept there as a
    // plain setting and applied here, frame included.
    move(property("Position").toPoint());
}

TForm3::~TForm3() = default;

void TForm3::FormCreate() {
    // Also when reading stopped half-way, the lines read so far go into the box.
    const auto keep = qScopeGuard([this] {
        if (memoReady_) {
            FillMemo();
        }
    });
    hollow::ReadReadmeFile(kReadmeName, [this](std::string_view line) {
        pendingLines_ << QString::fromStdU16String(hollow::DecodeCp437(line));
    });
}

QPlainTextEdit* TForm3::Memo1() {
    PrepareMemo();
    return ui_->Memo1;
}

void TForm3::showEvent(QShowEvent* event) {
    PrepareMemo();
    QWidget::showEvent(event);
}

void TForm3::PrepareMemo() {
    if (!memoReady_) {
        memoReady_ = true;
        // NFO files count on tab stops every eight columns. The font comes with the style, so
        // the stop can be measured only once that has been applied.
        QPlainTextEdit& memo = *ui_->Memo1;
        memo.ensurePolished();
        memo.setTabStopDistance(8 * QFontMetricsF(memo.font()).horizontalAdvance(' '));
    }
    FillMemo();
}

void TForm3::FillMemo() {
    if (pendingLines_.isEmpty()) {
        return;
    }
    QPlainTextEdit& memo = *ui_->Memo1;
    for (const QString& line : std::as_const(pendingLines_)) {
        memo.appendPlainText(line);
    }
    pendingLines_.clear();
    // Appending follows the text down; the reader should find the top of the file when the
    // window opens.
    memo.moveCursor(QTextCursor::Start);
}

TVrWebLabel* TForm3::VrWebLabel1() const {
    return ui_->VrWebLabel1;
}
