#include "TVrSlider.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "MeterMath.h"
#include "SliderThumbPicture.h"

TVrSlider::TVrSlider(QWidget* parent) : TVrControl(parent), thumb_(SliderThumbPicture()) {
    setOuterOutline(osNone);
    setFocusPolicy(Qt::NoFocus);
    updateCursor();
    resize(sizeHint());
    shownThumbX_ = thumbX();
}

void TVrSlider::setPosition(int value) {
    // With an inverted range the maximum wins and the thumb stands at the far end.
    value = vrmath::RaisedThenLowered(value, minValue_, maxValue_);
    if (value == position_) {
        return;
    }
    position_ = value;
    refresh();
    tellValueChanged();
}

void TVrSlider::setMinValue(int value) {
    if (!hollow::StoreIfChanged(minValue_, value)) {
        return;
    }
    if (position_ < minValue_) {
        setPosition(position_);
    }
    refresh();
}

void TVrSlider::setMaxValue(int value) {
    if (!hollow::StoreIfChanged(maxValue_, value)) {
        return;
    }
    // Only a maximum below the position moves it; raising the maximum leaves it alone.
    if (maxValue_ < position_) {
        setPosition(maxValue_);
    }
    refresh();
    tellValueChanged();
}

void TVrSlider::tellValueChanged() {
    // The player moves the position with the song's order, seconds apart, so this never floods a
    // screen reader. A drag would tell of every pointer move and every tick that puts the thumb
    // back: it is told once, when the drag ends. Costs nothing while none listens.
    if (!dragging_ && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, position_);
        QAccessible::updateAccessibility(&changed);
    }
}

void TVrSlider::setThumbStates(int states) {
    storeAndRelayout(thumbStates_, std::max(states, 1));
}

void TVrSlider::setOptions(VrSliderOptions options) {
    options_ = options;
    updateCursor();
}

void TVrSlider::setBorderWidth(int pixels) {
    storeAndRelayout(borderWidth_, std::max(pixels, 0));
}

void TVrSlider::setBorderColor(const QColor& color) {
    storeAndRedraw(borderColor_, color);
}

void TVrSlider::setTickWidth(int pixels) {
    storeAndRedraw(tickWidth_, std::max(pixels, 1));
}

void TVrSlider::setSpacing(int pixels) {
    storeAndRedraw(spacing_, std::max(pixels, 0));
}

void TVrSlider::setPaletteLow(const QColor& color) {
    storeAndRedraw(paletteLow_, color);
}

void TVrSlider::setPaletteHigh(const QColor& color) {
    storeAndRedraw(paletteHigh_, color);
}

void TVrSlider::setSolidFill(bool solid) {
    // Without the fill, what lies beneath must be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, solid);
    storeAndRedraw(solidFill_, solid);
}

void TVrSlider::setThumbIndent(int pixels) {
    storeAndRelayout(thumbIndent_, pixels);
}

void TVrSlider::setThumb(const QImage& picture) {
    thumb_ =
        picture.isNull() ? SliderThumbPicture() : picture.convertToFormat(QImage::Format_ARGB32);
    layoutChanged();
}

int TVrSlider::thumbStart() const {
    return outlineWidth() + borderWidth_ + thumbIndent_;
}

int TVrSlider::thumbWidth() const {
    return thumb_.width() / thumbStates_;
}

int TVrSlider::travel() const {
    return std::max(width() - 2 * thumbStart() - thumbWidth(), 0);
}

int TVrSlider::thumbX() const {
    if (maxValue_ == minValue_) {
        return thumbStart();
    }
    const std::int64_t span = std::int64_t{maxValue_} - minValue_;
    const std::int64_t offset = std::int64_t{position_} - minValue_;
    return thumbStart() + static_cast<int>(vrmath::RoundHalfEven(travel() * offset, span));
}

int TVrSlider::positionAt(int x) const {
    const int reach = travel();
    if (reach == 0 || maxValue_ == minValue_) {
        return minValue_;
    }
    const int along = std::clamp(x - thumbStart(), 0, reach);
    const std::int64_t span = std::int64_t{maxValue_} - minValue_;
    const std::int64_t value = minValue_ + vrmath::RoundHalfEven(along * span, reach);
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void TVrSlider::moveThumbTo(int x) {
    setPosition(positionAt(x));
}

void TVrSlider::refresh() {
    const int x = thumbX();
    if (x != shownThumbX_) {
        shownThumbX_ = x;
        invalidateAll();
    }
}

void TVrSlider::layoutChanged() {
    invalidateAll();
    refresh();
}

void TVrSlider::updateCursor() {
    setCursor(options_.testFlag(soHandCursor) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TVrSlider::compose(QImage& frame, const QRect& area) {
    composeBackground(frame, area, solidFill_ ? color() : QColor(Qt::transparent));
    const int outline = outlineWidth();
    const QRect outer = frame.rect().adjusted(outline, outline, -outline, -outline);
    fillRing(frame, area, outer, borderWidth_, borderColor_);
    const QRect track = outer.adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);

    // Marks left of the thumb's centre are lit.
    const int x = thumbX();
    const int centre = x + thumbWidth() / 2;
    for (int mx = track.left(); mx <= track.right(); mx += tickWidth_ + spacing_) {
        const QRect mark = QRect(mx, track.top(), tickWidth_, track.height()) & track;
        fill(frame, area & mark, mx < centre ? paletteHigh_ : paletteLow_);
    }

    // Frame 0 of the picture, centred vertically; black pixels let the track show.
    const int width = thumbWidth();
    const int top = (height() - thumb_.height()) / 2;
    const QRect target = QRect(x, top, width, thumb_.height()) & area;
    for (int dy = target.top(); dy <= target.bottom(); ++dy) {
        const auto* source = reinterpret_cast<const QRgb*>(thumb_.constScanLine(dy - top));
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(dy));
        for (int dx = target.left(); dx <= target.right(); ++dx) {
            const QRgb pixel = source[dx - x];
            if (qAlpha(pixel) != 0 && (pixel & 0x00FFFFFF) != 0) {
                line[dx] = qPremultiply(pixel);
            }
        }
    }
}

void TVrSlider::mousePressEvent(QMouseEvent* event) {
    // Taken in every case: a press on the slider must never become a press on the window.
    event->accept();
    if (event->button() != Qt::LeftButton || dragging_) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int x = thumbX();
    if (at.x() >= x && at.x() < x + thumbWidth() && at.y() >= 0 && at.y() < height()) {
        dragging_ = true;
        grabOffset_ = at.x() - x;
    } else if (options_.testFlag(soActiveClick)) {
        moveThumbTo(at.x() - thumbWidth() / 2);
    }
}

void TVrSlider::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (dragging_) {
        moveThumbTo(event->position().toPoint().x() - grabOffset_);
    }
}

void TVrSlider::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        tellValueChanged();
    }
}

void TVrSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TVrSlider::wheelEvent(QWheelEvent* event) {
    if (!options_.testFlag(soMouseWheel)) {
        event->ignore();
        return;
    }
    event->accept();
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        setPosition(position_ + notches * keyIncrement_);
    }
}
