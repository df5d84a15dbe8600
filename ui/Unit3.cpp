#include "Unit3.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <utility>

#include "Cp437.h"
#include "ReadmeFile.h"
#include "ui_InfoMemo.h"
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
        if (memo_ != nullptr) {
            FillMemo();
        }
        emit ReadmeRead(readmeText_);
    });
    // Every byte becomes a character other than a line feed (the code page draws 0x0A as a
    // glyph), so the line feeds joining the lines are exactly the box's line breaks.
    bool first = true;
    hollow::ReadReadmeFile(kReadmeName, [this, &first](std::string_view line) {
        if (!std::exchange(first, false)) {
            readmeText_ += QLatin1Char('\n');
        }
        readmeText_ += QString::fromStdU16String(hollow::DecodeCp437(line));
        textPending_ = true;
    });
}

QPlainTextEdit* TForm3::Memo1() {
    PrepareMemo();
    return memo_;
}

void TForm3::setVisible(bool visible) {
    if (visible) {
        PrepareMemo();
    }
    QWidget::setVisible(visible);
}

void TForm3::PrepareMemo() {
    if (memo_ == nullptr) {
        // After the link label, as the window's children have always been ordered.
        memo_ = new QPlainTextEdit(this);
        Ui::InfoMemo().setupUi(memo_);
        // NFO files count on tab stops every eight columns. The font comes with the style, so
        // the stop can be measured only once that has been applied.
        memo_->ensurePolished();
        memo_->setTabStopDistance(8 * QFontMetricsF(memo_->font()).horizontalAdvance(' '));
    }
    FillMemo();
}

namespace {

// The text goes into the box a slice at a time, each slice one turn of the message loop, so
// that a text of tens of thousands of short lines (each a block of the box's document) does not
// hold up the window thread while the box takes it in. A slice ends at a line end: a line goes
// in whole, however long (the reader's bound keeps it within what the box lays out quickly).
constexpr int kSliceLines = 1024;
constexpr qsizetype kSliceChars = 8192;

// Where the slice starting at `from` ends: at the line end that closes its kSliceLines-th line
// or the first line end past kSliceChars, or at the end of the text.
qsizetype SliceEnd(const QString& text, qsizetype from) {
    int lines = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('\n'), from + 1); at >= 0;
         at = text.indexOf(QLatin1Char('\n'), at + 1)) {
        if (++lines >= kSliceLines || at - from >= kSliceChars) {
            return at;
        }
    }
    return text.size();
}

}  // namespace

void TForm3::FillMemo() {
    if (!std::exchange(textPending_, false)) {
        return;
    }
    QPlainTextEdit& memo = *memo_;
    const qsizetype end = SliceEnd(readmeText_, 0);
    const QString first = readmeText_.first(end);
    if (memo.document()->isEmpty()) {
        memo.setPlainText(first);
    } else {
        memo.appendPlainText(first);
    }
    // Appending follows the text down; the reader should find the top of the file when the
    // window opens.
    memo.moveCursor(QTextCursor::Start);
    filled_ = end;
    if (filled_ < readmeText_.size()) {
        // Filling the box is not something to undo.
        memo.document()->setUndoRedoEnabled(false);
        QTimer::singleShot(0, this, &TForm3::FillMoreOfMemo);
    }
}

void TForm3::FillMoreOfMemo() {
    QTextDocument& document = *memo_->document();
    const qsizetype end = SliceEnd(readmeText_, filled_);
    // Each slice after the first starts with the line feed that ends the line before it.
    QTextCursor atEnd(&document);
    atEnd.movePosition(QTextCursor::End);
    atEnd.insertText(readmeText_.sliced(filled_, end - filled_));
    filled_ = end;
    if (filled_ < readmeText_.size()) {
        QTimer::singleShot(0, this, &TForm3::FillMoreOfMemo);
    } else {
        document.setUndoRedoEnabled(true);
    }
}

TVrWebLabel* TForm3::VrWebLabel1() const {
    return ui_->VrWebLabel1;
}
