#pragma once

#include <QImage>

#include "TVrControl.h"

// Position slider: a track with marks and a picture thumb. It takes every mouse press on itself
// (so a press on it never reaches the window beneath), yet only a left press on the thumb's strip
// does anything: it drags the thumb. It never takes the keyboard focus and keeps the arrow
// pointer.
//
// Thumb picture: ThumbStates frames side by side; frame 0 is shown, centred vertically on the
// slider (it may reach beyond the slider's rows, which simply cuts it off). Black pixels of the
// picture are transparent. The built-in picture is used unless Thumb is set.
//
// Thumb left edge: BorderWidth + ThumbIndent + round(travel * (Position - MinValue) /
// (MaxValue - MinValue)), halves to even, where travel = width - 2 * (BorderWidth + ThumbIndent)
// - thumb width; at the start when the two limits are equal.
//
// Defaults: MinValue 0, MaxValue 100, Position 0, Orientation voHorizontal, ThumbStates 2,
// Options none, KeyIncrement 1, BorderWidth 1, BorderColor black, TickWidth 1, Spacing 1,
// PaletteLow black, PaletteHigh olive, SolidFill on, ThumbIndent 2, Color black,
// OuterOutline osNone.
class TVrSlider : public TVrControl {
    Q_OBJECT
    // Raised to MinValue, then lowered to MaxValue when written.
    Q_PROPERTY(int Position READ position WRITE setPosition)
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    // Accepts any value; pulls Position down to it when Position is above it.
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    // Only voHorizontal is drawn; voVertical is kept as a setting.
    Q_PROPERTY(VrOrientation Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(int ThumbStates READ thumbStates WRITE setThumbStates)
    Q_PROPERTY(VrSliderOptions Options READ options WRITE setOptions)
    // Step of one mouse-wheel notch when soMouseWheel is set.
    Q_PROPERTY(int KeyIncrement READ keyIncrement WRITE setKeyIncrement)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int TickWidth READ tickWidth WRITE setTickWidth)
    Q_PROPERTY(int Spacing READ spacing WRITE setSpacing)
    // Marks at and right of the thumb's centre in PaletteLow, left of it in PaletteHigh.
    Q_PROPERTY(QColor PaletteLow READ paletteLow WRITE setPaletteLow)
    Q_PROPERTY(QColor PaletteHigh READ paletteHigh WRITE setPaletteHigh)
    // On: the track is filled with Color; off: what lies beneath shows between the marks.
    Q_PROPERTY(bool SolidFill READ solidFill WRITE setSolidFill)
    Q_PROPERTY(int ThumbIndent READ thumbIndent WRITE setThumbIndent)
    Q_PROPERTY(QImage Thumb READ thumb WRITE setThumb)

  public:
    enum VrSliderOption {
        soActiveClick = 0x1,  // a press beside the thumb moves the thumb there
        soMouseWheel = 0x2,   // the wheel moves the thumb by KeyIncrement
        soHandCursor = 0x4,   // a pointing hand instead of the arrow
    };
    Q_DECLARE_FLAGS(VrSliderOptions, VrSliderOption)
    Q_FLAG(VrSliderOptions)

    explicit TVrSlider(QWidget* parent = nullptr);

    int position() const { return position_; }
    void setPosition(int value);
    int minValue() const { return minValue_; }
    void setMinValue(int value);
    int maxValue() const { return maxValue_; }
    void setMaxValue(int value);
    VrOrientation orientation() const { return orientation_; }
    void setOrientation(VrOrientation orientation) { orientation_ = orientation; }
    int thumbStates() const { return thumbStates_; }
    void setThumbStates(int states);
    VrSliderOptions options() const { return options_; }
    void setOptions(VrSliderOptions options);
    int keyIncrement() const { return keyIncrement_; }
    void setKeyIncrement(int step) { keyIncrement_ = step; }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int pixels);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    int tickWidth() const { return tickWidth_; }
    void setTickWidth(int pixels);
    int spacing() const { return spacing_; }
    void setSpacing(int pixels);
    QColor paletteLow() const { return paletteLow_; }
    void setPaletteLow(const QColor& color);
    QColor paletteHigh() const { return paletteHigh_; }
    void setPaletteHigh(const QColor& color);
    bool solidFill() const { return solidFill_; }
    void setSolidFill(bool solid);
    int thumbIndent() const { return thumbIndent_; }
    void setThumbIndent(int pixels);
    QImage thumb() const { return thumb_; }
    // A null image brings back the built-in picture.
    void setThumb(const QImage& picture);

    // Left edge of the thumb on the widget, and its width (one frame of the picture).
    int thumbX() const;
    int thumbWidth() const;
    // Pixels the thumb's left edge can move.
    int travel() const;
    bool dragging() const { return dragging_; }

    QSize sizeHint() const override { return {113, 9}; }

  protected:
    void compose(QImage& frame, const QRect& area) override;
    bool composesTransparency() const override { return !solidFill_; }
    void layoutChanged() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    int thumbStart() const;
    // Position whose thumb stands at left edge `x` (halves to even).
    int positionAt(int x) const;
    void moveThumbTo(int x);
    void refresh();
    void updateCursor();
    // Tells assistive technology of a new position or range.
    void tellValueChanged();

    int position_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    VrOrientation orientation_ = voHorizontal;
    int thumbStates_ = 2;
    VrSliderOptions options_;
    int keyIncrement_ = 1;
    int borderWidth_ = 1;
    QColor borderColor_{Qt::black};
    int tickWidth_ = 1;
    int spacing_ = 1;
    QColor paletteLow_{Qt::black};
    QColor paletteHigh_{128, 128, 0};
    bool solidFill_ = true;
    int thumbIndent_ = 2;
    QImage thumb_;
    int shownThumbX_ = -1;
    bool dragging_ = false;
    int grabOffset_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVrSlider::VrSliderOptions)
