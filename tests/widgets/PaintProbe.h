#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Records the paint events a widget receives, so tests can see what a write caused to be drawn.
class PaintProbe : public QObject {
  public:
    explicit PaintProbe(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }

    // Lets pending updates happen, then forgets them.
    void settle() {
        flush();
        count = 0;
        region = QRegion();
    }
    // Lets pending updates happen.
    void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    int count = 0;
    QRegion region;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

  private:
    QWidget* watched_;
};

// What the screen shows of `widget` now: its window's backing store over the widget's area, as
// partial repaints left it (unlike grab(), which paints the widget afresh).
inline QImage ShownOnScreen(QWidget& widget) {
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage();
}

// A parent that counts the mouse presses reaching it.
class PressCountingParent : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};
