"""The two desktops most Wayland users run, headless, for the Wayland tests: GNOME Shell and KWin
(scripts/services SERVICES_DISPLAY=gnome|kde). Each is looked at and pointed with through its own
services on its session bus, in place of sway's tools."""

import json
import os
import shutil
import time

import dbus
import numpy as np
from PIL import Image

import harness as h
from wayland import WaylandDesktop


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
        h.wait_until(lambda: self.eval("Main.messageTray.getSources().forEach(s => s.destroy()); "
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

    def background(self, shape):
        return self._background[:shape[0], :shape[1]] if shape == self._background.shape else \
            np.broadcast_to(self._background[-1, -1], shape)

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png")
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
        time.sleep(0.3 * h.SLOW)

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


class KdeDesktop(WaylandDesktop):
    """KWin 5.27: the virtual pointer through KWin's fake input, screenshots from its ScreenShot2
    service, the window list from a KWin script that prints it into KWin's log."""

    display = "kde"

    def __init__(self, artifacts, sound=True, scale=1):
        super().__init__(artifacts, sound, scale)
        self.bus = dbus.bus.BusConnection(self.env["COMPOSITOR_BUS"])
        self.scripts = 0
        self._background = self.screenshot("desktop")

    def close(self):
        self.bus.close()
        super().close()

    def pointer_command(self):
        # KWin offers its fake input only to clients whose executable it can read: as root, the
        # pointer runs as the compositor's own user.
        if os.getuid() != 0:
            return super().pointer_command()
        return ["setpriv", "--reuid=hollowdisk-compositor", "--regid=hollowdisk-compositor",
                "--init-groups", *super().pointer_command()]

    def output_size(self):
        return 1280, 1024

    def background(self, shape):
        return self._background

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png")
        shooter = self.bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
        read, write = os.pipe()
        try:
            meta = shooter.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(write),
                                            dbus_interface="org.kde.KWin.ScreenShot2", timeout=30)
        finally:
            os.close(write)
        data = bytearray()
        while chunk := os.read(read, 1 << 20):
            data += chunk
        os.close(read)
        width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
        # QImage's 32-bit formats: blue, green, red, alpha in memory.
        pixels = np.frombuffer(bytes(data), np.uint8).reshape(height, stride)[:, :width * 4]
        rgb = pixels.reshape(height, width, 4)[:, :, 2::-1].copy()
        Image.fromarray(rgb).save(path)
        return rgb

    def _script(self, body):
        """Runs a KWin script; answers what it printed after a marker of this run, as JSON."""
        self.scripts += 1
        marker = f"HD{os.getpid()}-{self.scripts}"
        path = os.path.join(self.dir, f"{marker}.js")
        with open(path, "w") as f:
            f.write(f'print("{marker} " + JSON.stringify((() => {{ {body} }})()));\n')
        os.chmod(path, 0o644)
        scripting = self.bus.get_object("org.kde.KWin", "/Scripting")
        scripting.loadScript(path, marker, dbus_interface="org.kde.kwin.Scripting", signature="ss")
        scripting.start(dbus_interface="org.kde.kwin.Scripting")
        log = os.path.join(self.dir, "kwin.log")

        def printed():
            with open(log, errors="replace") as f:
                for line in f:
                    if marker + " " in line:
                        return line.split(marker + " ", 1)[1]
            return None
        try:
            return json.loads(h.wait_until(printed, 10, interval=0.02, what="KWin's script"))
        finally:
            scripting.unloadScript(marker, dbus_interface="org.kde.kwin.Scripting", signature="s")

    def windows(self, pid):
        return self._script(f"""return workspace.clientList().filter(c => c.pid === {pid}).map(c => ({{
            window: c.internalId.toString(), name: c.caption, app_id: c.desktopFileName,
            viewable: !c.minimized, x: c.frameGeometry.x, y: c.frameGeometry.y,
            width: c.frameGeometry.width, height: c.frameGeometry.height}}));""")

    def _window(self, w, action):
        self._script(f"""workspace.clientList().filter(c => c.internalId.toString() === "{w['window']}")
            .forEach(c => {{ {action} }}); return 0;""")

    def close_window(self, w):
        self._window(w, "c.closeWindow();")

    def activate(self, w):
        self._window(w, "workspace.activeClient = c;")
        time.sleep(0.3 * h.SLOW)


DESKTOPS = {"gnome": GnomeDesktop, "kde": KdeDesktop}
