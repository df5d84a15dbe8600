#include "TVrWebLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "StoreIfChanged.h"

namespace {

QFont DefaultLinkFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setUnderline(true);
    return font;
}

}  // namespace

TVrWebLabel::TVrWebLabel(QWidget* parent)
    : QWidget(parent),
      fontAway_(DefaultLinkFont()),
      fontOver_(DefaultLinkFont()),
      opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // No background of its own: the window's face shows through around the caption.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

void TVrWebLabel::setCaption(const QString& caption) {
    if (hollow::StoreIfChanged(caption_, caption)) {
        update();
    }
}

// Each look is redrawn only while it is the one shown.
void TVrWebLabel::setFontAway(const QFont& font) {
    if (hollow::StoreIfChanged(fontAway_, font) && !over_) {
        update();
    }
}

void TVrWebLabel::setColorAway(const QColor& color) {
    if (hollow::StoreIfChanged(colorAway_, color) && !over_) {
        update();
    }
}

void TVrWebLabel::setFontOver(const QFont& font) {
    if (hollow::StoreIfChanged(fontOver_, font) && over_) {
        update();
    }
}

void TVrWebLabel::setColorOver(const QColor& color) {
    if (hollow::StoreIfChanged(colorOver_, color) && over_) {
        update();
    }
}

void TVrWebLabel::setOpener(Opener opener) {
    opener_ = std::move(opener);
}

void TVrWebLabel::setOver(bool over) {
    if (hollow::StoreIfChanged(over_, over)) {
        repaint();
    }
}

void TVrWebLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(currentFont());
    painter.setPen(currentColor());
    painter.drawText(
        rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, caption_);
}

void TVrWebLabel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setOver(true);
}

void TVrWebLabel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setOver(false);
}

void TVrWebLabel::mousePressEvent(QMouseEvent* event) {
    // Other buttons are left to the window beneath.
    event->setAccepted(click_.press(event->button()));
}

void TVrWebLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
    // The pointer may have been dragged off while the button was held: then it is no click.
    if (click_.release(event->button(), rect().contains(event->position().toPoint()))) {
        click();
    }
}

void TVrWebLabel::click() {
    repaint();
    if (opener_ && !address_.isEmpty()) {
        // A failure is deliberately not reported: the click simply has no effect.
        (void)opener_(QUrl(address_));
    }
}
