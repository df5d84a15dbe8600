#include "TVrLevelBar.h"

#include <algorithm>

#include "MeterMath.h"

TVrLevelBar::TVrLevelBar(QWidget* parent) : TVrMeterControl(parent) {
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

int TVrLevelBar::clamped(int value) const {
    return vrmath::RaisedThenLowered(value, minValue(), maxValue());
}

void TVrLevelBar::setPosition(int value) {
    value = clamped(value);
    if (value == position_) {
        return;
    }
    position_ = value;
    const int lit = litSegments();
    if (lit != shownLit_) {
        // Only the segments that went on or off look different; the rest of the bar stays as the
        // screen shows it.
        const int first = std::min(lit, shownLit_);
        const int last = std::max(lit, shownLit_) - 1;
        shownLit_ = lit;
        invalidate(segmentRect(first) | segmentRect(last));
    }
}

void TVrLevelBar::setProgressStyle(VrProgressStyle style) {
    storeAndRedraw(style_, style);
}

void TVrLevelBar::setOrientation(VrOrientation orientation) {
    storeAndRedraw(orientation_, orientation);
}

void TVrLevelBar::layoutChanged() {
    position_ = clamped(position_);
    shownLit_ = litSegments();
    invalidateAll();
}

int TVrLevelBar::segmentCount() const {
    const QRect content = contentRect();
    return segmentsAlong(orientation_ == voHorizontal ? content.width() : content.height());
}

int TVrLevelBar::litSegments() const {
    return vrmath::LitFromPercent(vrmath::PercentOf(position_, minValue(), maxValue()),
                                  segmentCount());
}

QRect TVrLevelBar::segmentRect(int index) const {
    const QRect content = contentRect();
    const int offset = index * (tickHeight() + spacing());
    if (orientation_ == voHorizontal) {
        const int x = style_ == psBottomLeft ? content.left() + offset
                                             : content.right() - offset - tickHeight() + 1;
        return {x, content.top(), tickHeight(), content.height()};
    }
    const int y = style_ == psBottomLeft ? content.bottom() - offset - tickHeight() + 1
                                         : content.top() + offset;
    return {content.left(), y, content.width(), tickHeight()};
}

void TVrLevelBar::compose(QImage& frame, const QRect& area) {
    composeBackground(frame, area);
    const int count = segmentCount();
    const int lit = litSegments();
    for (int i = 0; i < count; ++i) {
        // A tick usually redraws a few segments: the colours of the others are not looked up.
        const QRect segment = area & segmentRect(i);
        if (segment.isEmpty()) {
            continue;
        }
        const int zone = zoneOf(i, count);
        fill(frame, segment, i < lit ? zoneHigh(zone) : zoneLow(zone));
    }
}
