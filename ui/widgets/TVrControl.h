#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QVarLengthArray>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "StoreIfChanged.h"

class OwnWindowWriter;

// Shared base of the meter-style widgets (level bar, spectrum, slider).
//
// The picture is composed into an image at the widget's logical size and copied to the screen in
// one step. Only the part marked stale (one rectangle round everything that changed) is composed
// again, so a value written every tick costs nothing unless what it shows changes. On high-density
// screens the copy is an integer nearest-neighbour enlargement, which keeps one-pixel segments
// sharp.
//
// The enums live here so that layout files can name them through any of the derived classes
// (`TVrLevelBar::psTopRight`, `TVrSlider::voHorizontal`).
class TVrControl : public QWidget {
    Q_OBJECT
    // Background of the whole widget.
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    // osOuter draws a one-pixel frame round the widget in OutlineColor; osNone draws none.
    Q_PROPERTY(VrOutline OuterOutline READ outerOutline WRITE setOuterOutline)
    Q_PROPERTY(QColor OutlineColor READ outlineColor WRITE setOutlineColor)

  public:
    enum VrOrientation { voVertical, voHorizontal };
    Q_ENUM(VrOrientation)
    // Which end a meter grows from: left (horizontal) or bottom (vertical) for psBottomLeft.
    enum VrProgressStyle { psBottomLeft, psTopRight };
    Q_ENUM(VrProgressStyle)
    enum VrOutline { osNone, osOuter };
    Q_ENUM(VrOutline)

    explicit TVrControl(QWidget* parent = nullptr);
    ~TVrControl() override;

    // Draws on a window of the control's own through `writer` (from the platform, which made the
    // window), straight past Qt's backing store: for a control that changes on every tick. With
    // no writer, or for a control with transparent parts, false and the control keeps being
    // painted by Qt.
    bool drawOnOwnWindow(std::unique_ptr<OwnWindowWriter> writer);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    VrOutline outerOutline() const { return outerOutline_; }
    void setOuterOutline(VrOutline outline);
    QColor outlineColor() const { return outlineColor_; }
    void setOutlineColor(const QColor& color);

    // Width of the frame drawn by OuterOutline (0 or 1).
    int outlineWidth() const { return outerOutline_ == osOuter ? 1 : 0; }

  protected:
    // Redraw `area` (in logical pixels) of `frame`. The frame has the widget's size; anything the
    // subclass does not draw inside `area` keeps its previous content.
    virtual void compose(QImage& frame, const QRect& area) = 0;
    // Whether the composed picture has transparent parts (then the frame carries alpha, and the
    // subclass must clear WA_OpaquePaintEvent).
    virtual bool composesTransparency() const { return false; }

    // Size, outline or another setting that moves things changed: recompute and redraw all.
    virtual void layoutChanged() { invalidateAll(); }

    // Setter bodies: store `value` and, only when it differs, redraw everything (a colour) or
    // lay out again (a size, a count or anything layoutChanged looks up once).
    template <typename T>
    void storeAndRedraw(T& slot, std::type_identity_t<T> value) {
        if (hollow::StoreIfChanged(slot, std::move(value))) {
            invalidateAll();
        }
    }
    template <typename T>
    void storeAndRelayout(T& slot, std::type_identity_t<T> value) {
        if (hollow::StoreIfChanged(slot, std::move(value))) {
            layoutChanged();
        }
    }

    // Marks `area` stale and schedules its repaint.
    void invalidate(const QRect& area);
    void invalidateAll() { invalidate(rect()); }

    // Background and outline over `area`; subclasses usually start their compose with it.
    void composeBackground(QImage& frame, const QRect& area) const {
        composeBackground(frame, area, color_);
    }
    // The same with another background (a control that lets what lies beneath show).
    void composeBackground(QImage& frame, const QRect& area, const QColor& background) const;
    // The part of `area` within `width` pixels inside the edges of `outer`.
    static void fillRing(QImage& frame, const QRect& area, const QRect& outer, int width,
                         const QColor& color);
    static void fill(QImage& frame, const QRect& area, const QColor& color);
    // The same with the frame's own pixel value (premultiplied ARGB), for colours looked up once.
    static void fillPixel(QImage& frame, const QRect& area, QRgb pixel);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drawn on its own window: Qt's painters have nothing to paint with.
    QPaintEngine* paintEngine() const override;

  private:
    friend class TVrUpdateBatch;

    void ensureFrame();
    void composeStale();
    void holdUpdates() { ++heldUpdates_; }
    void releaseUpdates();
    // Asks for the stale area to be shown: a repaint through Qt, or written to the own window.
    void showStale();
    // Sends what the control wrote to its own window.
    void sendOwnWindow() const;

    QColor color_{Qt::black};
    VrOutline outerOutline_ = osOuter;
    QColor outlineColor_{Qt::black};
    QImage frame_;
    QRect stale_;          // bounding rectangle of what must be composed again
    int heldUpdates_ = 0;  // open batches: while above 0, stale_ grows without asking Qt to repaint
    // Set while drawn on a window of its own.
    std::unique_ptr<OwnWindowWriter> ownWindow_;
};

// While one lives, the given controls collect what their writes make stale and ask Qt for one
// repaint each when it ends. A round of writes (a tick sets 16 spectrum columns) then costs one
// repaint request per control instead of one per changed value; what is painted is the same.
// Controls drawn on their own windows are written when it ends, all in one message to the
// display server.
class TVrUpdateBatch {
  public:
    explicit TVrUpdateBatch(std::initializer_list<TVrControl*> controls);
    ~TVrUpdateBatch();
    TVrUpdateBatch(const TVrUpdateBatch&) = delete;
    TVrUpdateBatch& operator=(const TVrUpdateBatch&) = delete;

  private:
    QVarLengthArray<TVrControl*, 4> controls_;
};
