"""A virtual KWin (the services' SERVICES_DISPLAY=kde), looked at through its own services on its
session bus and pointed with through its fake input."""

import json
import os
import time

import dbus
import numpy as np
from PIL import Image

from desk.project import SLOW
from desk.waits import wait_until
from desk.wayland import WaylandDesktop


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
        path = self.shot_path(name)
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
            return json.loads(wait_until(printed, 10, interval=0.02, what="KWin's script"))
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
        time.sleep(0.3 * SLOW)
