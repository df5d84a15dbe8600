// A minimal X client that changes one pixel of a small window every 30 ms: one PutImage and one
// flush per tick, nothing else. What the X server spends on it is the floor for any program
// that shows new meter values on every 30 ms tick, whatever it draws.
//
//     bench_tick_floor_client [SECONDS]     (runs until killed without SECONDS)

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long kTickNs = 30'000'000;

void SleepUntilNextTick(timespec& next) {
    next.tv_nsec += kTickNs;
    if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const long ticks = argc > 1 ? std::atol(argv[1]) * 1'000'000'000L / kTickNs : -1;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(connection);

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long tick = 0; ticks < 0 || tick < ticks; ++tick) {
        SleepUntilNextTick(next);
        const std::uint32_t pixel = static_cast<std::uint32_t>(tick) * 0x9e3779b9u & 0xffffffu;
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, 1, 1, 0, 0, 0,
                      screen->root_depth, sizeof pixel,
                      reinterpret_cast<const std::uint8_t*>(&pixel));
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
