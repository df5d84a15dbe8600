// A pointer for a headless wlroots compositor, whose seat has none of its own, or for KWin (its
// fake input, where the wlroots interface is not offered; KWin offers it only to a client whose
// executable it can read). Reads one command a line from stdin and answers "ok" once the
// compositor has handled it:
//   size W H   the extent of the output layout, in logical pixels (default 1280 1024)
//   abs X Y    moves the pointer to a point of the layout
//   down, up   presses or releases the left button
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "virtual-pointer-client.h"
#ifdef HAVE_FAKE_INPUT
#include "fake-input-client.h"
static struct org_kde_kwin_fake_input* fake_input;
#endif

static struct zwlr_virtual_pointer_manager_v1* manager;

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
#ifdef HAVE_FAKE_INPUT
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3);
    }
#endif
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    int fake = 0;
#ifdef HAVE_FAKE_INPUT
    if (manager == NULL && fake_input != NULL) {
        org_kde_kwin_fake_input_authenticate(fake_input, "virtual_pointer", "end-to-end tests");
        fake = 1;
    }
#endif
    if (manager == NULL && !fake) {
        fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        manager != NULL ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL)
                        : NULL;
    unsigned width = 1280, height = 1024;
    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        unsigned x, y;
        if (sscanf(line, "size %u %u", &x, &y) == 2) {
            width = x;
            height = y;
        } else if (sscanf(line, "abs %u %u", &x, &y) == 2) {
            if (pointer != NULL) {
                zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
#ifdef HAVE_FAKE_INPUT
            else {
                org_kde_kwin_fake_input_pointer_motion_absolute(
                    fake_input, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
            }
#endif
        } else if (strncmp(line, "down", 4) == 0 || strncmp(line, "up", 2) == 0) {
            const uint32_t state =
                line[0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
            if (pointer != NULL) {
                zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
#ifdef HAVE_FAKE_INPUT
            else {
                org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, state);
            }
#endif
        } else {
            fprintf(stderr, "virtual_pointer: unknown command %s", line);
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_pointer: the compositor went away\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
