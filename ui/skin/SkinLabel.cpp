#include "SkinLabel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include "HandlerGuard.h"
#include "StoreIfChanged.h"

TSkinLabel::TSkinLabel(QWidget* parent) : QWidget(parent) {
    // Hover handlers must hear moves without a pressed button.
    setMouseTracking(true);
    setFontHeight(fontHeight_);
}

void TSkinLabel::setText(const QString& text) {
    if (hollow::StoreIfChanged(text_, text)) {
        update();
        // The caption is the label's name to a screen reader; it changes only with the song.
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

void TSkinLabel::setFontColor(const QColor& color) {
    if (hollow::StoreIfChanged(fontColor_, color)) {
        update();
    }
}

void TSkinLabel::setFontName(const QString& name) {
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}

void TSkinLabel::setFontHeight(int height) {
    fontHeight_ = height;
    QFont f = font();
    // A negative height counts the em in pixels; a positive one is a cell height, which for the
    // small sizes used here is close enough to the same number of pixels.
    f.setPixelSize(std::max(1, height < 0 ? -height : height));
    setFont(f);
}

void TSkinLabel::setFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void TSkinLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(fontColor_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// Every press and release is the label's: none reaches the window beneath.
void TSkinLabel::mousePressEvent(QMouseEvent* event) {
    click_.press(event->button());
    event->accept();
}

void TSkinLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is not the start of another click.
    click_.forget();
    event->accept();
}

void TSkinLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (click_.release(event->button(), rect().contains(event->position().toPoint()))) {
        click();
    }
}

void TSkinLabel::click() {
    hollow::RunHandler([this] { emit Click(); });
}

void TSkinLabel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    hollow::RunHandler([this] { emit MouseMove(); });
}
