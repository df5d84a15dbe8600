#pragma once

#include <cstdint>
#include <functional>

struct wl_display;
struct wl_event_queue;
struct wl_registry;

namespace hollow {

// Qt's own connection to the Wayland compositor; null where the application runs elsewhere.
// Everything of ours that talks to the compositor shares it: one connection for the process.
wl_display* QtWaylandDisplay();

// What the compositor offers, read on Qt's connection through `queue`, an event queue of the
// caller's, so that nothing is dispatched on Qt's own queue. `found` may bind a global through
// the registry it is given; what it binds delivers its events to `queue` too.
using GlobalFound = std::function<void(wl_registry* registry, uint32_t name, const char* interface,
                                       uint32_t version)>;
void ListWaylandGlobals(wl_display* display, wl_event_queue* queue, const GlobalFound& found);

}  // namespace hollow
