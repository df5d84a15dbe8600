"""A headless GNOME Shell (the services' SERVICES_DISPLAY=gnome), looked at and pointed with through
the shell's own services on its session bus."""

import json
import os
import shutil
import time

import dbus
import numpy as np
from PIL import Image

from desk.project import SLOW
from desk.waits import wait_until
from desk.wayland import WaylandDesktop


class GnomeDesktop(WaylandDesktop):
    """GNOME Shell 43: the shell's Eval (switched on by the services' settings) moves a virtual
    pointer of the shell's own seat and reads the window list; its Screenshot service shoots."""

    display = "gnome"
    own_frames = True  # mutter draws no frames, and the program keeps Qt's (and its GL) out

    def __init__(self, artifacts, sound=True, scale=1):
        super().__init__(artifacts, sound, scale)
        self.bus = dbus.bus.BusConnection(self.env["COMPOSITOR_BUS"])
        self.shell = self.bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
        # The banner saying that Eval answers would cover the top of the screen for a while.
        wait_until(lambda: self.eval("Main.messageTray.getSources().forEach(s => s.destroy()); "
                                       "Main.messageTray.getSources().length") == 0,
                     10, what="the shell's notices to go")
        self.eval("global._hdPointer = imports.gi.Clutter.get_default_backend().get_default_seat()"
                  ".create_virtual_device(imports.gi.Clutter.InputDeviceType.POINTER_DEVICE); 0")
        self.cursor = None
        self.point(1200, 1000)
        self._background = self.screenshot("desktop")

    def park_pointer(self):
        pass  # the shell's own virtual pointer is made, and parked, once its Eval answers

    def close(self):
        self.bus.close()
        super().close()

    def eval(self, code):
        ok, result = self.shell.Eval(code, dbus_interface="org.gnome.Shell", timeout=30)
        if not ok:
            raise AssertionError(f"the shell's Eval failed: {result}")
        return json.loads(result) if result else None

    def output_size(self):
        return self._background.shape[1], self._background.shape[0]

    def background(self, shape):
        return self._background[:shape[0], :shape[1]] if shape == self._background.shape else \
            np.broadcast_to(self._background[-1, -1], shape)

    def screenshot(self, name):
        path = self.shot_path(name)
        # The shell writes as its own user, into its runtime folder.
        shot = os.path.join(os.path.dirname(self.env["WAYLAND_DISPLAY"]), "shot.png")
        screenshot = self.bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
        ok, _ = screenshot.Screenshot(False, False, shot, dbus_interface="org.gnome.Shell.Screenshot",
                                      timeout=30)
        if not ok:
            raise AssertionError("the shell took no screenshot")
        shutil.copyfile(shot, path)
        return np.asarray(Image.open(path).convert("RGB"))

    # A window counts as shown once its actor is on the stage: before that mutter has not yet
    # placed it, and reports it at 0, 0.
    _WINDOWS = """global.get_window_actors().filter(a => a.meta_window.get_pid() === %d)
        .map(a => { const w = a.meta_window, r = w.get_frame_rect();
                    return {window: w.get_id(), name: w.get_title() || "", app_id: w.get_wm_class(),
                            viewable: a.visible && a.is_mapped() && !w.minimized,
                            x: r.x, y: r.y, width: r.width, height: r.height}; })"""

    def windows(self, pid):
        return self.eval(self._WINDOWS % pid)

    def _window(self, w, action):
        self.eval(f"global.get_window_actors().map(a => a.meta_window)"
                  f".filter(w => w.get_id() == {w['window']}).forEach(w => w.{action}); 0")

    def close_window(self, w):
        self._window(w, "delete(global.get_current_time())")

    def activate(self, w):
        self._window(w, "activate(global.get_current_time())")
        time.sleep(0.3 * SLOW)

    def _pointer(self, call):
        self.eval(f"global._hdPointer.{call}; 0")

    def point(self, x, y):
        # mutter places the pointer where an absolute motion of a virtual device says, but tells
        # the windows under it nothing: relative motions from a known spot do.
        if self.cursor is None:
            self._pointer(f"notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), {float(x)}, {float(y)})")
        else:
            dx, dy = x - self.cursor[0], y - self.cursor[1]
            self._pointer(f"notify_relative_motion(imports.gi.GLib.get_monotonic_time(), {float(dx)}, {float(dy)})")
        self.cursor = (x, y)

    def _button(self, state):
        self._pointer(f"notify_button(imports.gi.GLib.get_monotonic_time(), 1, {state})")

    def press(self):
        self._button("imports.gi.Clutter.ButtonState.PRESSED")

    def release(self):
        self._button("imports.gi.Clutter.ButtonState.RELEASED")
