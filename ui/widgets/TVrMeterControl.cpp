#include "TVrMeterControl.h"

#include "MeterMath.h"

TVrMeterControl::TVrMeterControl(QWidget* parent) : TVrControl(parent) {}

void TVrMeterControl::setMinValue(int value) {
    if (value != minValue_) {
        minValue_ = value;
        layoutChanged();
    }
}

void TVrMeterControl::setMaxValue(int value) {
    if (value != maxValue_) {
        maxValue_ = value;
        layoutChanged();
    }
}

void TVrMeterControl::setZoneColor(QColor& slot, const QColor& color) {
    if (slot != color) {
        slot = color;
        layoutChanged();
    }
}

void TVrMeterControl::setLayoutInt(int& slot, int value) {
    if (slot != value) {
        slot = value;
        layoutChanged();
    }
}

void TVrMeterControl::setPercent1(int percent) {
    setLayoutInt(percent1_, percent);
}
void TVrMeterControl::setPercent2(int percent) {
    setLayoutInt(percent2_, percent);
}
void TVrMeterControl::setTickHeight(int pixels) {
    setLayoutInt(tickHeight_, std::max(pixels, 1));
}
void TVrMeterControl::setSpacing(int pixels) {
    setLayoutInt(spacing_, std::max(pixels, 0));
}
void TVrMeterControl::setInnerSpace(int pixels) {
    setLayoutInt(innerSpace_, std::max(pixels, 0));
}

QRect TVrMeterControl::contentRect() const {
    const int margin = outlineWidth() + innerSpace_;
    return rect().adjusted(margin, margin, -margin, -margin);
}

int TVrMeterControl::segmentsAlong(int length) const {
    return vrmath::SegmentsAlong(length, tickHeight_, spacing_);
}

int TVrMeterControl::zoneOf(int index, int count) const {
    return vrmath::ZoneOf(index, count, percent1_, percent2_);
}
