#include "TVrControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "OwnWindowWriter.h"

TVrControl::TVrControl(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted from the frame, so Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

TVrControl::~TVrControl() = default;

bool TVrControl::drawOnOwnWindow(std::unique_ptr<OwnWindowWriter> writer) {
    if (ownWindow_) {
        return true;
    }
    if (writer == nullptr || composesTransparency()) {
        return false;
    }
    ownWindow_ = std::move(writer);
    // Qt then sends paint events (exposures) without a painter and leaves the pixels to us.
    setAttribute(Qt::WA_PaintOnScreen, true);
    stale_ = rect();
    return true;
}

QPaintEngine* TVrControl::paintEngine() const {
    return ownWindow_ ? nullptr : QWidget::paintEngine();
}

void TVrControl::setColor(const QColor& color) {
    storeAndRedraw(color_, color);
}

void TVrControl::setOuterOutline(VrOutline outline) {
    storeAndRelayout(outerOutline_, outline);
}

void TVrControl::setOutlineColor(const QColor& color) {
    storeAndRedraw(outlineColor_, color);
}

void TVrControl::invalidate(const QRect& area) {
    const QRect clipped = area & rect();
    if (clipped.isEmpty()) {
        return;
    }
    // One rectangle per widget and round: each rectangle of the window's dirty area costs a
    // separate copy to the screen, and composing a few unchanged pixels again costs far less.
    stale_ |= clipped;
    if (heldUpdates_ == 0) {
        showStale();
        sendOwnWindow();
    }
}

void TVrControl::releaseUpdates() {
    if (--heldUpdates_ == 0 && !stale_.isEmpty()) {
        showStale();
    }
}

void TVrControl::showStale() {
    if (!ownWindow_) {
        update(stale_);
        return;
    }
    // A window not on screen takes nothing; its first exposure shows the whole picture.
    if (!isVisible()) {
        return;
    }
    ensureFrame();
    const QRect area = stale_;
    composeStale();
    ownWindow_->Put(frame_, area);
}

void TVrControl::sendOwnWindow() const {
    if (ownWindow_) {
        ownWindow_->Send();
    }
}

TVrUpdateBatch::TVrUpdateBatch(std::initializer_list<TVrControl*> controls) : controls_(controls) {
    for (TVrControl* control : controls_) {
        control->holdUpdates();
    }
}

TVrUpdateBatch::~TVrUpdateBatch() {
    for (TVrControl* control : controls_) {
        control->releaseUpdates();
    }
    // All own windows share the application's display connection: one send takes every write.
    for (const TVrControl* control : controls_) {
        if (control->ownWindow_) {
            control->sendOwnWindow();
            break;
        }
    }
}

void TVrControl::fill(QImage& frame, const QRect& area, const QColor& color) {
    fillPixel(frame, area, qPremultiply(color.rgba()));
}

void TVrControl::fillPixel(QImage& frame, const QRect& area, QRgb pixel) {
    const QRect clipped = area & frame.rect();
    if (clipped.isEmpty()) {
        return;
    }
    // One look at the pixels (scanLine would check the image's sharing on every row).
    uchar* const bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(line + clipped.left(), line + clipped.right() + 1, pixel);
    }
}

void TVrControl::composeBackground(QImage& frame, const QRect& area,
                                   const QColor& background) const {
    fill(frame, area, background);
    fillRing(frame, area, frame.rect(), outlineWidth(), outlineColor_);
}

void TVrControl::fillRing(QImage& frame, const QRect& area, const QRect& outer, int width,
                          const QColor& color) {
    if (width <= 0) {
        return;
    }
    // Four edge strips; where they meet or, in a narrow rectangle, overlap, they cover the same
    // pixels with the same colour.
    const QRect within = area & outer;
    fill(frame, within & QRect(outer.left(), outer.top(), outer.width(), width), color);
    fill(frame, within & QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width),
         color);
    fill(frame, within & QRect(outer.left(), outer.top(), width, outer.height()), color);
    fill(frame, within & QRect(outer.right() - width + 1, outer.top(), width, outer.height()),
         color);
}

void TVrControl::ensureFrame() {
    const QImage::Format format =
        composesTransparency() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (frame_.size() != size() || frame_.format() != format) {
        frame_ = QImage(size(), format);
        stale_ = rect();
    }
}

void TVrControl::composeStale() {
    ensureFrame();
    if (!frame_.isNull() && !stale_.isEmpty()) {
        compose(frame_, stale_);
        stale_ = QRect();
    }
}

void TVrControl::paintEvent(QPaintEvent* event) {
    ensureFrame();
    // What is composed now changed too, exposed or not: the writer copies only what changed.
    const QRect composed = stale_;
    composeStale();
    if (frame_.isNull()) {
        return;
    }
    if (ownWindow_) {
        ownWindow_->PutExposed(frame_, event->region() | composed);
        sendOwnWindow();
        return;
    }
    QPainter painter(this);
    // On a dense screen each frame pixel becomes a block of screen pixels: no smoothing, so
    // one-pixel segments stay crisp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!composesTransparency()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    for (const QRect& r : event->region()) {
        painter.drawImage(r, frame_, r);
    }
}

void TVrControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    stale_ = rect();
    layoutChanged();
}
