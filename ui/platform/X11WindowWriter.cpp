/*
 * Sends the changed part of a widget's picture to its X window as raw pixels, with no conversion
 * on the way. That works only if the server stores pixels just as an RGB32 image does, so For
 * checks byte order, pixel size and colour masks once and returns null on a mismatch. Put then
 * relies on those answers, packs the rows and queues them in requests small enough for the server.
 * Queued requests are sure to leave only with Flush, which serves all writers at once.
 */
#include "X11WindowWriter.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The connection holding writes not yet sent (at most one: the application's).
xcb_connection_t* unflushed = nullptr;

// Whether pixels of `depth` travel as 32-bit little-endian words, as RGB32 lies in memory.
bool TakesRgb32Words(const xcb_setup_t* setup, std::uint8_t depth) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    // Depth alone does not settle the pixel size: a server may pack depth 24 into 3 bytes. With 32
    // bits per pixel and a pad of 32, rows carry no filler, so 10 pixels are exactly 40 bytes, as
    // Put packs them.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem != 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
        }
    }
    return false;
}

// Whether `visual` puts red, green and blue where RGB32 keeps them.
bool IsRgbVisual(const xcb_setup_t* setup, xcb_visualid_t visual) {
    // The window's attributes give only the visual's id; its masks are in the setup data, listed
    // by screen and depth. An id found nowhere counts as unfit.
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem != 0; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem != 0;
             xcb_depth_next(&depth)) {
            for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem != 0;
                 xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual) {
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xff0000 && v.data->green_mask == 0x00ff00 &&
                           v.data->blue_mask == 0x0000ff;
                }
            }
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<X11WindowWriter> X11WindowWriter::For(QWidget& widget) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || widget.devicePixelRatioF() != 1.0) {
        return nullptr;
    }
    xcb_connection_t* connection = x11->connection();
    // winId() makes the native window if there is none yet; Put uses internalWinId(), which does
    // not.
    const auto window = static_cast<xcb_window_t>(widget.winId());
    // Two questions once, when the control takes its window (asked together: one round trip);
    // never again per picture.
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, window);
    const xcb_get_window_attributes_cookie_t attributesAsked =
        xcb_get_window_attributes(connection, window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryAsked, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, attributesAsked, nullptr);
    // A failed request gives a null reply, so both pointers are tested before they are read.
    const bool fits = geometry != nullptr && attributes != nullptr &&
                      (geometry->depth == 24 || geometry->depth == 32) &&
                      TakesRgb32Words(xcb_get_setup(connection), geometry->depth) &&
                      IsRgbVisual(xcb_get_setup(connection), attributes->visual);
    const std::uint8_t depth = geometry != nullptr ? geometry->depth : 0;
    // xcb hands replies over as malloc'd memory. They are freed before the early return, and the
    // depth is copied out first.
    std::free(geometry);
    std::free(attributes);
    if (!fits) {
        return nullptr;
    }
    // Made only after the checks, so a refused window leaves no graphics context behind on the
    // server.
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // xcb counts the limit in 4-byte units: 65535 of them are 262140 bytes.
    const std::uint32_t maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;
    return std::unique_ptr<X11WindowWriter>(
        new X11WindowWriter(connection, widget, gc, depth, maxRequestBytes));
}

X11WindowWriter::X11WindowWriter(void* connection, const QWidget& widget, std::uint32_t gc,
                                 std::uint8_t depth, std::uint32_t maxRequestBytes)
    : connection_(connection),
      widget_(widget),
      gc_(gc),
      depth_(depth),
      maxRequestBytes_(maxRequestBytes) {}

X11WindowWriter::~X11WindowWriter() {
    // Once the application object is gone, so is Qt's connection; the server frees a closed
    // client's contexts itself.
    if (qGuiApp != nullptr) {
        xcb_free_gc(static_cast<xcb_connection_t*>(connection_), gc_);
    }
}

void X11WindowWriter::Put(const QImage& picture, const QRect& area) {
    const QRect r = area & picture.rect();
    const auto window = static_cast<xcb_window_t>(widget_.internalWinId());
    // Without a native window the picture is dropped and its area is not kept for later.
    if (r.isEmpty() || window == 0) {
        return;
    }
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    const int rowBytes = r.width() * 4;
    // With a limit of 262140 bytes, a 24-byte header and an area 100 pixels wide (400 bytes a
    // row), 655 rows fit: 1000 rows go as 655 and 345. The minimum of 1 keeps the loop moving when
    // not even one row fits.
    const int rowsPerRequest = std::max<int>(
        1, static_cast<int>((maxRequestBytes_ - sizeof(xcb_put_image_request_t)) / rowBytes));
    for (int top = r.top(); top <= r.bottom(); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, r.bottom() - top + 1);
        rows_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes));
        for (int i = 0; i < rows; ++i) {
            std::memcpy(rows_.data() + static_cast<std::size_t>(i) * rowBytes,
                        picture.constScanLine(top + i) + r.left() * 4,
                        static_cast<std::size_t>(rowBytes));
        }
        // The area's place in the picture is also its place in the window. xcb has taken the bytes
        // when this returns, so rows_ can be filled again for the next strip.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_,
                      static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(rows),
                      static_cast<std::int16_t>(r.left()), static_cast<std::int16_t>(top), 0,
                      depth_, static_cast<std::uint32_t>(rows_.size()), rows_.data());
    }
    unflushed = connection;
}

void X11WindowWriter::Flush() {
    // Cleared after sending, so when several writers call Send in a row only the first reaches the
    // connection.
    if (unflushed != nullptr) {
        xcb_flush(unflushed);
        unflushed = nullptr;
    }
}
