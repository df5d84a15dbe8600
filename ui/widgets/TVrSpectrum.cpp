/*
 * Draws a row of vertical bars built from stacked segments, one bar per stored value. A write
 * turns the value into a lit-segment count, and only a change of that count invalidates a strip of
 * the bar. Drawing runs through compose(), which refreshes the cached segment pixels, lays the
 * background and then adds each bar clipped to the requested area. Whatever alters segment count,
 * value range or colours has to reach layoutChanged(), because the cached pixels and the
 * remembered heights in shownLit_ both depend on them.
 */
#include "TVrSpectrum.h"

#include <algorithm>

#include "MeterMath.h"

TVrSpectrum::TVrSpectrum(QWidget* parent) : TVrMeterControl(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMaxValue(50);
    setInnerSpace(1);
    setColumns(16);
    resize(sizeHint());
}

int TVrSpectrum::value(int column) const {
    return column >= 0 && column < columns() ? values_[column] : 0;
}

void TVrSpectrum::setValue(int column, int value) {
    if (column < 0 || column >= columns() || values_[column] == value) {
        return;
    }
    values_[column] = value;
    const int lit = litFor(value);
    // Neighbouring values can share a height, so the stored value may change with nothing to
    // redraw.
    if (lit != shownLit_[column]) {
        invalidate(changedStrip(column, shownLit_[column], lit));
        shownLit_[column] = lit;
    }
}

QRect TVrSpectrum::changedStrip(int column, int litBefore, int litAfter) const {
    // Segment j (0 at the top) is lit from j = count - lit down, and the marker sits on the
    // topmost lit one. Between two heights only the segments from the higher top down to the
    // lower top change, the lower top itself only when it gains or loses the marker.
    const int count = segmentsPerColumn();
    const int step = tickHeight() + spacing();
    const int top = contentRect().top();
    const int firstRow = count - std::max(litBefore, litAfter);
    const int lowerTop = count - std::min(litBefore, litAfter);
    // Example with 20 segments, going from 5 lit to 8: firstRow is 12 and lowerTop 15, so rows 12
    // to 15 change with the marker on, 12 to 14 without it. The clamp matters when one height is
    // 0, as lowerTop is then 20, one past the last segment.
    const int lastRow = std::min(markerVisible_ ? lowerTop : lowerTop - 1, count - 1);
    const QRect rows(0, top + firstRow * step, width(), (lastRow - firstRow) * step + tickHeight());
    return columnRect(column) & rows;
}

void TVrSpectrum::setColumns(int count) {
    count = std::max(count, 0);
    if (count == columns()) {
        return;
    }
    // Both arrays must have the new size before layoutChanged() indexes them. Surviving columns
    // keep their values and added ones start at 0.
    values_.resize(count);
    shownLit_.resize(count);
    layoutChanged();
}

void TVrSpectrum::setBarWidth(int pixels) {
    storeAndRelayout(barWidth_, std::max(pixels, 1));
}

void TVrSpectrum::setBarSpacing(int pixels) {
    storeAndRelayout(barSpacing_, std::max(pixels, 0));
}

void TVrSpectrum::setMarkerColor(const QColor& color) {
    storeAndRelayout(markerColor_, color);
}

void TVrSpectrum::setMarkerVisible(bool visible) {
    storeAndRelayout(markerVisible_, visible);
}

void TVrSpectrum::setShowInactive(bool show) {
    storeAndRelayout(showInactive_, show);
}

void TVrSpectrum::setPlainColors(bool plain) {
    storeAndRelayout(plainColors_, plain);
}

// Recomputes every remembered height, since the same value may now light a different number of
// segments; a stale one would make the next setValue() invalidate the wrong strip.
void TVrSpectrum::layoutChanged() {
    segmentPixelsStale_ = true;
    for (int c = 0; c < columns(); ++c) {
        shownLit_[c] = litFor(values_[c]);
    }
    invalidateAll();
}

int TVrSpectrum::segmentsPerColumn() const {
    return segmentsAlong(contentRect().height());
}

// The single mapping from value to height, shared by invalidation and drawing so that the two
// agree.
int TVrSpectrum::litFor(int value) const {
    return vrmath::LitFromPercent(vrmath::PercentOf(value, minValue(), maxValue()),
                                  segmentsPerColumn());
}

int TVrSpectrum::litSegments(int column) const {
    return column >= 0 && column < columns() ? litFor(values_[column]) : 0;
}

QRect TVrSpectrum::columnRect(int column) const {
    const QRect content = contentRect();
    const QRect bar(content.left() + column * (barWidth_ + barSpacing_), content.top(), barWidth_,
                    content.height());
    // Bars running past the content are cut off, and those wholly outside come back empty, which
    // composeColumn() skips.
    return bar & content;
}

QColor TVrSpectrum::rampColor(int row, bool lit) const {
    const QColor& top = lit ? zoneHigh(2) : zoneLow(2);
    const QColor& middle = lit ? zoneHigh(1) : zoneLow(1);
    const QColor& bottom = lit ? zoneHigh(0) : zoneLow(0);
    const int rows = contentRect().height();
    // The top colour turns into the middle one over the upper 30 % of the rows; from the row
    // after that knee the middle colour runs towards the bottom one, reaching it one row below
    // the content.
    const int knee = (rows * 3 + 5) / 10;
    auto mix = [](const QColor& from, const QColor& to, int step, int steps) {
        return QColor(vrmath::RampChannel(from.red(), to.red(), step, steps),
                      vrmath::RampChannel(from.green(), to.green(), step, steps),
                      vrmath::RampChannel(from.blue(), to.blue(), step, steps));
    };
    if (row <= knee) {
        return mix(top, middle, row, knee);
    }
    // With 45 rows the knee is row 14, so row 15 starts the second ramp at step 0 of 31.
    return mix(middle, bottom, row - knee - 1, rows - knee);
}

void TVrSpectrum::ensureSegmentPixels() {
    if (!segmentPixelsStale_) {
        return;
    }
    const int count = segmentsPerColumn();
    const int step = tickHeight() + spacing();
    litPixels_.resize(count);
    unlitPixels_.resize(count);
    for (int j = 0; j < count; ++j) {
        if (plainColors_) {
            // Zones count from the bottom but j from the top, so with 20 segments j = 0 becomes
            // position 19.
            const int zone = zoneOf(count - 1 - j, count);
            litPixels_[j] = qPremultiply(zoneHigh(zone).rgba());
            unlitPixels_[j] = qPremultiply(zoneLow(zone).rgba());
        } else {
            litPixels_[j] = qPremultiply(rampColor(j * step, true).rgba());
            unlitPixels_[j] = qPremultiply(rampColor(j * step, false).rgba());
        }
    }
    markerPixel_ = qPremultiply(markerColor_.rgba());
    segmentPixelsStale_ = false;
}

void TVrSpectrum::composeColumn(QImage& frame, int column, const QRect& area) const {
    // The background under the bar is already drawn; only segments touching `area` are drawn.
    const QRect bar = columnRect(column) & area;
    if (bar.isEmpty()) {
        return;
    }
    const int top = contentRect().top();
    // Taken from the cache, so ensureSegmentPixels() must have run first.
    const int count = static_cast<int>(litPixels_.size());
    const int lit = litFor(values_[column]);
    const int step = tickHeight() + spacing();
    const int last = std::min(count - 1, (bar.bottom() - top) / step);
    // With a step of 2, an area covering content rows 5 to 9 visits segments 2 to 4. Segment 2 may
    // end above row 5, in the gap, hence the empty check below.
    for (int j = (bar.top() - top) / step; j <= last; ++j) {
        const bool isLit = j >= count - lit;
        if (!isLit && !showInactive()) {
            continue;
        }
        const QRect segment = QRect(bar.left(), top + j * step, bar.width(), tickHeight()) & bar;
        if (segment.isEmpty()) {
            continue;
        }
        QRgb pixel = isLit ? litPixels_[j] : unlitPixels_[j];
        // With nothing lit, count - lit equals count, which j never reaches, so an empty bar has
        // no marker.
        if (isLit && markerVisible_ && j == count - lit) {
            pixel = markerPixel_;
        }
        fillPixel(frame, segment, pixel);
    }
}

void TVrSpectrum::compose(QImage& frame, const QRect& area) {
    ensureSegmentPixels();
    composeBackground(frame, area);
    for (int c = 0; c < columns(); ++c) {
        composeColumn(frame, c, area);
    }
}
