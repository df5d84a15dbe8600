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

bool ownFrames = false;

}  // namespace

void LeaveFramesToTheCompositor() {
    wl_display* display = QtWaylandDisplay();
    if (display == nullptr) {
        return;
    }
    const bool compositorFrames = CompositorDrawsFrames(display);
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }
    ownFrames = !compositorFrames &&
                qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") != 0;
}

bool WindowsNeedOwnFrames() {
    return ownFrames;
}

}  // namespace hollow
