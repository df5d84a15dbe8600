#include "Unit3.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>

#include "info/Cp437.h"
#include "info/ReadmeFile.h"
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
    // NFO files count on tab stops every eight columns. The font comes with the style, so the
    // stop can be measured only once that has been applied.
    ui_->Memo1->ensurePolished();
    ui_->Memo1->setTabStopDistance(8 * QFontMetricsF(ui_->Memo1->font()).horizontalAdvance(' '));
    // A window's own position is not part of what a layout file builds; it is kept there as a
    // plain setting and applied here, frame included.
    move(property("Position").toPoint());
}

TForm3::~TForm3() = default;

void TForm3::FormCreate() {
    QPlainTextEdit& memo = *ui_->Memo1;
    // Appending follows the text down; the reader should find the top of the file when the
    // window opens, also when reading stopped half-way.
    const auto backToTop = qScopeGuard([&memo] { memo.moveCursor(QTextCursor::Start); });
    hollow::ReadReadmeFile(kReadmeName, [&memo](std::string_view line) {
        memo.appendPlainText(QString::fromStdU16String(hollow::DecodeCp437(line)));
    });
}

QPlainTextEdit* TForm3::Memo1() const {
    return ui_->Memo1;
}

TVrWebLabel* TForm3::VrWebLabel1() const {
    return ui_->VrWebLabel1;
}
