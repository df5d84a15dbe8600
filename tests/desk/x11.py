"""A private X display (Xvfb, with openbox unless asked otherwise), looked at through the X window
tree and screenshots, and pointed at through xdotool as a user's hand would."""

import threading
import time

import numpy as np
from PIL import Image
from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import shape, xtest
from Xlib.protocol import event as xevent

from desk.desktop import Desktop
from desk.layout import SKIN_SIZE
from desk.waits import run_command


class XDesktop(Desktop):
    """One private X display (+ window manager) and sound server; with dbus, a private session bus
    (its address in env), else none at all."""

    platform = "xcb"
    foreign = ("WAYLAND_DISPLAY",)

    def __init__(self, artifacts, wm=True, sound=True, screen=None, dbus=False):
        options = {}
        if not wm:
            options["SERVICES_NO_WM"] = "1"
        if screen:
            options["SERVICES_SCREEN"] = screen
        if dbus:
            options["SERVICES_DBUS"] = "1"
        super().__init__(artifacts, options, sound)
        try:
            self.dpy = xdisplay.Display(self.env["DISPLAY"])
        except BaseException:
            super().close()
            raise
        self.root = self.dpy.screen().root

    def close(self):
        try:
            self.dpy.close()
        except Exception:
            pass
        super().close()

    def screenshot(self, name):
        geo = self.root.get_geometry()
        raw = self.root.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
        img = Image.frombytes("RGB", (geo.width, geo.height), raw.data, "raw", "BGRX")
        img.save(self.shot_path(name))
        return np.asarray(img)

    def _walk(self, win, depth=0):
        try:
            children = win.query_tree().children
        except Exception:
            return
        for c in children:
            yield c
            if depth < 3:
                yield from self._walk(c, depth + 1)

    def windows(self, pid):
        """Client windows of a process (by _NET_WM_PID), with name, mapping and geometry. A window
        inside another of the process's windows (a control with a window of its own) is part of
        that one, not a window of its own."""
        pid_atom = self.dpy.intern_atom("_NET_WM_PID")
        out = []
        ours = set()  # the process's windows seen so far; the walk meets parents first
        for w in self._walk(self.root):
            try:
                p = w.get_full_property(pid_atom, Xatom.CARDINAL)
                if not p or p.value[0] != pid:
                    continue
                ours.add(w.id)
                if w.query_tree().parent.id in ours:
                    continue
                name = self.window_name(w)
                attrs = w.get_attributes()
                geo = w.get_geometry()
                pos = w.translate_coords(self.root, 0, 0)
                out.append({"window": w, "name": name, "viewable": attrs.map_state == X.IsViewable,
                            "x": -pos.x, "y": -pos.y, "width": geo.width, "height": geo.height})
            except Exception:  # the window went away while we looked
                continue
        return out

    def window_name(self, w):
        for atom, kind in ((self.dpy.intern_atom("_NET_WM_NAME"), self.dpy.intern_atom("UTF8_STRING")),
                           (Xatom.WM_NAME, Xatom.STRING)):
            p = w.get_full_property(atom, kind)
            if p and p.value:
                v = p.value
                return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
        return ""

    def shape_mask(self, w, kind=shape.SK.Bounding):
        """The window's X shape as a boolean array over its skin area."""
        rects = w["window"].shape_get_rectangles(kind).rectangles
        m = np.zeros((SKIN_SIZE[1], SKIN_SIZE[0]), bool)
        for r in rects:
            m[max(r.y, 0):r.y + r.height, max(r.x, 0):r.x + r.width] = True
        return m

    def close_window(self, w):
        """Asks the window manager to close the window, as its close button does."""
        atom = self.dpy.intern_atom("_NET_CLOSE_WINDOW")
        ev = xevent.ClientMessage(window=w["window"], client_type=atom,
                                  data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.dpy.flush()

    # -- pointer and keyboard, through xdotool like a user's hand
    def xdotool(self, *args):
        run_command(["xdotool", *args], env=self.env, timeout=30)

    def point(self, x, y):
                self.xdotool("mousemove", x, y)

    def press(self):
        self.xdotool("mousedown", 1)

    def release(self):
        self.xdotool("mouseup", 1)

    def warp(self, x, y):
        """Moves the pointer at once (XTEST), for sampling the screen between small moves."""
        xtest.fake_input(self.dpy, X.MotionNotify, x=int(x), y=int(y))
        self.dpy.sync()

    def stamped_click(self):
        """A left press and release at once (XTEST); answers the monotonic time they were sent."""
        xtest.fake_input(self.dpy, X.ButtonPress, 1)
        xtest.fake_input(self.dpy, X.ButtonRelease, 1)
        self.dpy.flush()
        sent = time.monotonic()
        self.dpy.sync()
        return sent

    def grab(self, x, y, w, h):
        """A small part of the screen, quickly (numpy HxWx3)."""
        raw = self.root.get_image(int(x), int(y), w, h, X.ZPixmap, 0xFFFFFFFF)
        return np.asarray(Image.frombytes("RGB", (w, h), raw.data, "raw", "BGRX"))

    def stacking(self):
        """Client windows from bottom to top, as the window manager stacks them."""
        p = self.root.get_full_property(self.dpy.intern_atom("_NET_CLIENT_LIST_STACKING"), Xatom.WINDOW)
        return list(p.value) if p else []

    def key(self, *keys):
        self.xdotool("key", *keys)

    def watch_vanishing(self, window_ids):
        return VanishWatch(self.env["DISPLAY"], window_ids)


class VanishWatch:
    """Stamps the moment the last of some windows is unmapped or destroyed, from X events on a
    connection of its own (polling the window tree would be tens of milliseconds late)."""

    def __init__(self, display_name, window_ids):
        self.dpy = xdisplay.Display(display_name)
        self.pending = set(window_ids)
        self.gone_at = None
        for wid in window_ids:
            self.dpy.create_resource_object("window", wid).change_attributes(event_mask=X.StructureNotifyMask)
        self.dpy.sync()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while self.pending:
            e = self.dpy.next_event()
            now = time.monotonic()
            if e.type in (X.UnmapNotify, X.DestroyNotify) and e.window.id in self.pending:
                self.pending.discard(e.window.id)
                if not self.pending:
                    self.gone_at = now
