#include "CompositorFrames.h"

#include <wayland-client.h>
#include <QGuiApplication>
#include <cstring>

#include "WaylandGlobals.h"

namespace hollow {
namespace {

// Whether the compositor offers to draw window frames, from one look at its globals.
bool CompositorDrawsFrames(wl_display* display) {
    bool offered = false;
    wl_event_queue* queue = wl_display_create_queue(display);
    ListWaylandGlobals(display, queue,
                       [&offered](wl_registry* /*registry*/, uint32_t /*name*/,
                                  const char* interface, uint32_t /*version*/) {
                           offered =
                               offered || std::strcmp(interface, "zxdg_decoration_manager_v1") == 0;
                       });
    wl_event_queue_destroy(queue);
    return offered;
}

}  // namespace

void LeaveFramesToTheCompositor() {
    wl_display* display = QtWaylandDisplay();
    // A user's own choice stands.
    if (display == nullptr || qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
        return;
    }
    if (CompositorDrawsFrames(display)) {
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }
}

}  // namespace hollow
