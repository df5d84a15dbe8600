#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "OwnWindowWriter.h"

class QWidget;

// Writes pictures straight into a widget's own X window over the application's X connection.
//
// A control whose picture changes on every tick pays, through Qt's shared backing store, a round
// trip to the X server before each repaint (the server may still be reading the shared memory),
// a paint event and a clip set and reset around each copy. Written here, a tick costs one
// PutImage of the changed pixels per changed control, all sent at once: one wake-up of the server.
class X11WindowWriter final : public OwnWindowWriter {
  public:
    // A writer for `widget`'s native window, or null where its pixels cannot be written as an
    // RGB32 image stands (not X11, a window of another depth or pixel layout, a scaled screen).
    static std::unique_ptr<X11WindowWriter> For(QWidget& widget);

    ~X11WindowWriter() override;
    X11WindowWriter(const X11WindowWriter&) = delete;
    X11WindowWriter& operator=(const X11WindowWriter&) = delete;

    // Queues `area` of `picture` (an RGB32 image of the window's size) for the window.
    void Put(const QImage& picture, const QRect& area) override;
    // Sends everything queued by any writer to the X server: one write, one wake-up.
    static void Flush();
    void Send() const override { Flush(); }

  private:
    X11WindowWriter(void* connection, const QWidget& widget, std::uint32_t gc, std::uint8_t depth,
                    std::uint32_t maxRequestBytes);

    void* connection_;  // xcb_connection_t, owned by Qt
    // Its window is looked up on every write: should Qt make the window anew, writes follow it.
    const QWidget& widget_;
    std::uint32_t gc_;  // serves any window of the screen and depth it was made for
    std::uint8_t depth_;
    std::uint32_t maxRequestBytes_;
    // The area's rows, packed as the request carries them; its room is kept from write to write.
    std::vector<std::uint8_t> rows_;
};
