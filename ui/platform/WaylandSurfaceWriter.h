#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <memory>

#include "OwnWindowWriter.h"

class QWidget;
struct wl_buffer;

// Writes pictures straight into a widget's own Wayland surface (a subsurface of its top-level
// window) from shared-memory buffers of its own.
//
// Through Qt's wl_shm backing store every repaint of the window first copies the whole window
// buffer (the compositor may still hold the last one) and then commits the whole top-level
// surface; Qt 6.4 does not flush native child windows to their own surfaces at all. Written
// here, a tick costs one copy of each changed control's small picture and one commit of its
// surface; Qt's subsurfaces are desynchronised, so each commit shows at once.
class WaylandSurfaceWriter final : public OwnWindowWriter {
  public:
    // A writer for `widget`, whose native window is made when the first picture is written; null
    // where the picture cannot go out as it stands (no Wayland display, no wl_shm). A scaled
    // screen is the caller's to refuse.
    static std::unique_ptr<WaylandSurfaceWriter> For(QWidget& widget);

    ~WaylandSurfaceWriter() override;
    WaylandSurfaceWriter(const WaylandSurfaceWriter&) = delete;
    WaylandSurfaceWriter& operator=(const WaylandSurfaceWriter&) = delete;

    // Shows `picture` (an RGB32 image of the widget's size), of which `area` changed since the
    // last picture written.
    void Put(const QImage& picture, const QRect& area) override;
    // Each write to a surface is a commit: one for the whole exposure.
    void PutExposed(const QImage& picture, const QRegion& exposed) override {
        Put(picture, exposed.boundingRect());
    }
    // Sends everything written by any writer to the compositor.
    static void Flush();
    void Send() const override { Flush(); }

    class Connection;
    struct Buffer {
        wl_buffer* buffer = nullptr;
        uchar* bits = nullptr;
        bool busy = false;  // attached and not yet released by the compositor
        // Where this buffer's content is older than the last picture: the next write into it
        // copies this and nothing else.
        QRect stale;
    };

  private:
    WaylandSurfaceWriter(std::shared_ptr<Connection> connection, const QWidget& widget);

    // Buffers of `size`, made anew when the size changes. False if shared memory fails.
    bool EnsureBuffers(QSize size);
    void ReleaseBuffers();

    std::shared_ptr<Connection> connection_;
    // Its surface is looked up on every write: should Qt make the window anew, writes follow it.
    const QWidget& widget_;
    QSize size_;
    void* memory_ = nullptr;
    size_t memoryBytes_ = 0;
    // The compositor keeps the last buffer until the next commit: three leave one free even when
    // its release comes late.
    std::array<Buffer, 3> buffers_;
    // Changed since the last picture that went out: a write without a free buffer waits.
    QRect unshown_;
};
