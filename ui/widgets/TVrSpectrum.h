#pragma once

#include <QVector>

#include "TVrMeterControl.h"

// Columns of segments coloured by height, each with a marker on its topmost lit segment.
// Column values are stored as written; a write repaints only that column, and only when what the
// column shows changes. It ignores the pointer, so presses reach the window beneath it.
//
// Colours by height (PlainColors off): a ramp over the content rows from Palette3 at the top to
// Palette2 at the knee (30 % of the rows down), then on towards Palette1 at the bottom. With
// PlainColors on each segment takes its zone's colour instead, zones counted from the bottom.
//
// Defaults: Columns 16, MinValue 0, MaxValue 50, BarWidth 6, BarSpacing 1, TickHeight 1,
// Spacing 1, Percent1 60, Percent2 25, palettes as the level bar, MarkerColor maroon,
// MarkerVisible on, ShowInactive on, PlainColors off, InnerSpace 1, Color black,
// OuterOutline osOuter in black.
class TVrSpectrum : public TVrMeterControl {
    Q_OBJECT
    Q_PROPERTY(int Columns READ columns WRITE setColumns)
    Q_PROPERTY(int BarWidth READ barWidth WRITE setBarWidth)
    Q_PROPERTY(int BarSpacing READ barSpacing WRITE setBarSpacing)
    Q_PROPERTY(QColor MarkerColor READ markerColor WRITE setMarkerColor)
    Q_PROPERTY(bool MarkerVisible READ markerVisible WRITE setMarkerVisible)
    // Unlit segments drawn in their Low colours (on) or left as background (off).
    Q_PROPERTY(bool ShowInactive READ showInactive WRITE setShowInactive)
    Q_PROPERTY(bool PlainColors READ plainColors WRITE setPlainColors)

  public:
    explicit TVrSpectrum(QWidget* parent = nullptr);

    // Value of column `column` (0 = leftmost); out-of-range columns are ignored / read as 0.
    int value(int column) const;
    void setValue(int column, int value);

    int columns() const { return static_cast<int>(values_.size()); }
    void setColumns(int count);
    int barWidth() const { return barWidth_; }
    void setBarWidth(int pixels);
    int barSpacing() const { return barSpacing_; }
    void setBarSpacing(int pixels);
    QColor markerColor() const { return markerColor_; }
    void setMarkerColor(const QColor& color);
    bool markerVisible() const { return markerVisible_; }
    void setMarkerVisible(bool visible);
    bool showInactive() const { return showInactive_; }
    void setShowInactive(bool show);
    bool plainColors() const { return plainColors_; }
    void setPlainColors(bool plain);

    // Segments lit in `column` (what the picture shows).
    int litSegments(int column) const;
    int segmentsPerColumn() const;
    // Area of `column` on the widget.
    QRect columnRect(int column) const;

    QSize sizeHint() const override { return {115, 47}; }

  protected:
    void compose(QImage& frame, const QRect& area) override;
    void layoutChanged() override;

  private:
    int litFor(int value) const;
    QColor rampColor(int row, bool lit) const;
    // Looks up each segment's colours again after the layout or a colour changed.
    void ensureSegmentPixels();
    void composeColumn(QImage& frame, int column, const QRect& area) const;
    // The part of `column` that looks different with `litAfter` segments lit instead of
    // `litBefore`.
    QRect changedStrip(int column, int litBefore, int litAfter) const;

    QVector<int> values_;
    QVector<int> shownLit_;
    int barWidth_ = 6;
    int barSpacing_ = 1;
    QColor markerColor_{128, 0, 0};
    bool markerVisible_ = true;
    bool showInactive_ = true;
    bool plainColors_ = false;
    // Pixel of segment j (0 at the top) lit and unlit, and of the marker: looked up once per
    // layout, not for every segment of every write.
    QVector<QRgb> litPixels_;
    QVector<QRgb> unlitPixels_;
    QRgb markerPixel_ = 0;
    bool segmentPixelsStale_ = true;
};
