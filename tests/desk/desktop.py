"""What every private desktop offers a test: its services, the program's windows, screenshots, a
pointer moved as a hand moves it, and recordings of the sound server. X11 and each Wayland
compositor fill in the looking and pointing by their own means."""

import abc
import os
import shutil
import subprocess
import tempfile
import time

from desk import services
from desk.layout import SKIN_SIZE
from desk.project import SLOW
from desk.sound import SoundMonitor


class Desktop(abc.ABC):
    """A private display and sound server (services in a folder of their own), for one test."""

    platform = ""  # the Qt platform the program is started on
    foreign = ()  # variables of the other kind of display, which the program must not see

    def __init__(self, artifacts, options, sound=True):
        self.dir = tempfile.mkdtemp(prefix="hd-e2e-")
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        self.sound = sound
        self.monitors = []
        self.shots = 0
        options = dict(options, SERVICES_SOUND=services.SOUND_SERVER if sound else "none")
        # A failed start leaves the folder behind: the line it raises with names a log in it.
        started = services.start_services(self.dir, options)
        # The program sees the private services only, never a desktop's own (display, sound server
        # or session bus) that the tests may have been started from.
        self.env = dict(os.environ)
        for name in self.foreign:
            self.env.pop(name, None)
        self.env.update(started)

    def close(self):
        for m in self.monitors:
            m.stop()
        services.stop_services(self.dir)
        shutil.rmtree(self.dir, ignore_errors=True)

    # -- looking
    @abc.abstractmethod
    def screenshot(self, name):
        """The whole screen as numpy HxWx3 uint8; also saved as a PNG among the artifacts."""

    def shot_path(self, name):
        """Where the next screenshot is kept among the artifacts."""
        self.shots += 1
        return os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png")

    @abc.abstractmethod
    def windows(self, pid):
        """The process's windows: dicts of window, name, viewable, x, y, width, height."""

    @abc.abstractmethod
    def close_window(self, w):
        """Asks the window to close, as its close button would."""

    def visible(self, pid, name=None):
        """Viewable windows of pid; name matches the start of the window's title."""
        return [w for w in self.windows(pid)
                if w["viewable"] and (name is None or w["name"].startswith(name))]

    def main_window(self, pid):
        """The shaped main window: the viewable one holding the whole skin."""
        for w in self.visible(pid):
            if w["width"] >= SKIN_SIZE[0] and w["height"] >= SKIN_SIZE[1] and w["width"] < 700 \
                    and not w["name"].startswith(("Info", "Cover")):
                return w
        return None

    def error_box(self, pid, caption="Hollowdisk"):
        """A viewable message box of pid with the given caption (smaller than the main window)."""
        for w in self.visible(pid):
            if w["name"] == caption and w["width"] < SKIN_SIZE[0] - 100:
                return w
        return None

    # -- the pointer
    @abc.abstractmethod
    def point(self, x, y):
        """Puts the pointer at a point of the screen."""

    @abc.abstractmethod
    def press(self):
        """Presses the left button."""

    @abc.abstractmethod
    def release(self):
        """Releases the left button."""

    def warp(self, x, y):
        """Moves the pointer at once, without a hand's pace (where pointing is direct anyway, as point)."""
        self.point(x, y)

    def stamped_click(self):
        """A left click where the pointer is, at once; answers the monotonic time the release was sent
        (what a click -> reaction figure counts from)."""
        self.press()
        sent = time.monotonic()
        self.release()
        return sent

    def move(self, x, y):
        self.point(x, y)
        time.sleep(0.05 * SLOW)

    def glide(self, path, steps=8):
        """Moves the pointer along the points of path in small steps, as a hand does."""
        for (x0, y0), (x1, y1) in zip(path, path[1:]):
            for i in range(1, steps + 1):
                self.point(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
                time.sleep(0.01 * SLOW)
        time.sleep(0.1 * SLOW)

    def click(self, x, y):
        self.move(x, y)
        self.press()
        time.sleep(0.08)
        self.release()
        time.sleep(0.1 * SLOW)

    def drag(self, start, end, steps=10):
        self.move(*start)
        self.press()
        time.sleep(0.15 * SLOW)
        self.glide([start, end], steps)
        time.sleep(0.1 * SLOW)
        self.release()
        time.sleep(0.2 * SLOW)

    # -- the sound server going away and coming back, as a crash and a restart of it would
    def kill_sound(self):
        services.kill_sound(self.dir)

    def start_sound(self):
        """Starts the sound server again; answers the moment it first answered a client, and the
        moment it was ready (null sink running) and start_sound returned."""
        starting = subprocess.Popen(services.start_sound_command(self.dir), stderr=subprocess.PIPE, text=True)
        answered = None
        while starting.poll() is None:
            if answered is None and subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL).returncode == 0:
                answered = time.monotonic()
            time.sleep(0.01)
        if starting.wait() != 0:
            raise AssertionError(starting.stderr.read().strip())
        starting.stderr.close()
        return answered or time.monotonic(), time.monotonic()

    def record(self, name):
        m = SoundMonitor(self.env, os.path.join(self.artifacts, f"{name}.wav"))
        self.monitors.append(m)
        return m
