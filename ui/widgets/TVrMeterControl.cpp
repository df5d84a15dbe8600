#include "TVrMeterControl.h"

#include "MeterMath.h"

TVrMeterControl::TVrMeterControl(QWidget* parent) : TVrControl(parent) {}

void TVrMeterControl::setMinValue(int value) {
    storeAndRelayout(minValue_, value);
}
void TVrMeterControl::setMaxValue(int value) {
    storeAndRelayout(maxValue_, value);
}
void TVrMeterControl::setPercent1(int percent) {
    storeAndRelayout(percent1_, percent);
}
void TVrMeterControl::setPercent2(int percent) {
    storeAndRelayout(percent2_, percent);
}
void TVrMeterControl::setTickHeight(int pixels) {
    storeAndRelayout(tickHeight_, std::max(pixels, 1));
}
void TVrMeterControl::setSpacing(int pixels) {
    storeAndRelayout(spacing_, std::max(pixels, 0));
}
void TVrMeterControl::setInnerSpace(int pixels) {
    storeAndRelayout(innerSpace_, std::max(pixels, 0));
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
