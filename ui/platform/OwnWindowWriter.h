#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

// Writes a control's pictures straight into a window-system window of its own, past Qt's
// backing store: an X window (X11WindowWriter) or a Wayland subsurface (WaylandSurfaceWriter).
// What is written goes out with Send.
class OwnWindowWriter {
  public:
    virtual ~OwnWindowWriter() = default;

    // Writes `area` of `picture` (an RGB32 image of the window's size); `area` holds everything
    // that changed since the last picture written.
    virtual void Put(const QImage& picture, const QRect& area) = 0;
    // Writes what the window system asked to have shown again (with what changed meanwhile).
    virtual void PutExposed(const QImage& picture, const QRegion& exposed) {
        for (const QRect& r : exposed) {
            Put(picture, r);
        }
    }
    // Sends what every writer on the same display connection wrote: one message to the display
    // server.
    virtual void Send() const = 0;
};
