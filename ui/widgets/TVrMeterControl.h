#pragma once

#include "TVrControl.h"

// What the level bar and the spectrum have in common: a value range, three colour zones (each a
// pair of an unlit `Low` and a lit `High` colour), and segments of TickHeight pixels with Spacing
// pixels between them inside an InnerSpace margin.
//
// Zones count from the anchored end: the first floor(Percent1 * n / 100) segments use Palette1,
// the next floor(Percent2 * n / 100) Palette2, the rest Palette3.
class TVrMeterControl : public TVrControl {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(QColor Palette1Low READ palette1Low WRITE setPalette1Low)
    Q_PROPERTY(QColor Palette1High READ palette1High WRITE setPalette1High)
    Q_PROPERTY(QColor Palette2Low READ palette2Low WRITE setPalette2Low)
    Q_PROPERTY(QColor Palette2High READ palette2High WRITE setPalette2High)
    Q_PROPERTY(QColor Palette3Low READ palette3Low WRITE setPalette3Low)
    Q_PROPERTY(QColor Palette3High READ palette3High WRITE setPalette3High)
    Q_PROPERTY(int Percent1 READ percent1 WRITE setPercent1)
    Q_PROPERTY(int Percent2 READ percent2 WRITE setPercent2)
    Q_PROPERTY(int TickHeight READ tickHeight WRITE setTickHeight)
    Q_PROPERTY(int Spacing READ spacing WRITE setSpacing)
    // Background-coloured margin between the outline and the segments.
    Q_PROPERTY(int InnerSpace READ innerSpace WRITE setInnerSpace)

  public:
    explicit TVrMeterControl(QWidget* parent = nullptr);

    int minValue() const { return minValue_; }
    void setMinValue(int value);
    int maxValue() const { return maxValue_; }
    void setMaxValue(int value);

    QColor palette1Low() const { return zoneLow_[0]; }
    void setPalette1Low(const QColor& c) { storeAndRelayout(zoneLow_[0], c); }
    QColor palette1High() const { return zoneHigh_[0]; }
    void setPalette1High(const QColor& c) { storeAndRelayout(zoneHigh_[0], c); }
    QColor palette2Low() const { return zoneLow_[1]; }
    void setPalette2Low(const QColor& c) { storeAndRelayout(zoneLow_[1], c); }
    QColor palette2High() const { return zoneHigh_[1]; }
    void setPalette2High(const QColor& c) { storeAndRelayout(zoneHigh_[1], c); }
    QColor palette3Low() const { return zoneLow_[2]; }
    void setPalette3Low(const QColor& c) { storeAndRelayout(zoneLow_[2], c); }
    QColor palette3High() const { return zoneHigh_[2]; }
    void setPalette3High(const QColor& c) { storeAndRelayout(zoneHigh_[2], c); }

    int percent1() const { return percent1_; }
    void setPercent1(int percent);
    int percent2() const { return percent2_; }
    void setPercent2(int percent);
    int tickHeight() const { return tickHeight_; }
    void setTickHeight(int pixels);
    int spacing() const { return spacing_; }
    void setSpacing(int pixels);
    int innerSpace() const { return innerSpace_; }
    void setInnerSpace(int pixels);

    // The rectangle the segments live in: the widget less outline and inner space.
    QRect contentRect() const;
    // Segments that fit along `length` content pixels.
    int segmentsAlong(int length) const;
    // Zone (0, 1 or 2) of segment `index` (0 = at the anchored end) out of `count`.
    int zoneOf(int index, int count) const;

  protected:
    const QColor& zoneLow(int zone) const { return zoneLow_[zone]; }
    const QColor& zoneHigh(int zone) const { return zoneHigh_[zone]; }

  private:
    int minValue_ = 0;
    int maxValue_ = 100;
    QColor zoneLow_[3] = {Qt::black, Qt::black, Qt::black};
    QColor zoneHigh_[3] = {QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    int percent1_ = 60;
    int percent2_ = 25;
    int tickHeight_ = 1;
    int spacing_ = 1;
    int innerSpace_ = 0;
};
