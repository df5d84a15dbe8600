#pragma once

#include "TVrMeterControl.h"

// Segmented level meter with three colour zones. No decay and no peak hold: it shows the last
// value written. It ignores the pointer, so presses reach the window beneath it.
//
// Defaults: MinValue 0, MaxValue 100, Position 0, Style psBottomLeft, Orientation voHorizontal,
// palettes black/lime, black/yellow, black/red, Percent1 60, Percent2 25, TickHeight 1,
// Spacing 1, InnerSpace 0, Color black, OuterOutline osOuter in black.
class TVrLevelBar : public TVrMeterControl {
    Q_OBJECT
    // Raised to MinValue, then lowered to MaxValue when written.
    Q_PROPERTY(int Position READ position WRITE setPosition)
    // The layout writes it by name (stdset="0"), so the setter need not be called setStyle
    // (QWidget::setStyle sets the widget's QStyle).
    Q_PROPERTY(VrProgressStyle Style READ progressStyle WRITE setProgressStyle)
    Q_PROPERTY(VrOrientation Orientation READ orientation WRITE setOrientation)

  public:
    explicit TVrLevelBar(QWidget* parent = nullptr);

    int position() const { return position_; }
    void setPosition(int value);
    VrProgressStyle progressStyle() const { return style_; }
    void setProgressStyle(VrProgressStyle style);
    VrOrientation orientation() const { return orientation_; }
    void setOrientation(VrOrientation orientation);

    // Segments currently lit (what the picture shows).
    int litSegments() const;
    int segmentCount() const;

    QSize sizeHint() const override { return {65, 8}; }

  protected:
    void compose(QImage& frame, const QRect& area) override;
    void layoutChanged() override;

  private:
    // Rectangle of segment `index` counted from the anchored end.
    QRect segmentRect(int index) const;
    int clamped(int value) const;

    int position_ = 0;
    int shownLit_ = 0;
    VrProgressStyle style_ = psBottomLeft;
    VrOrientation orientation_ = voHorizontal;
};
