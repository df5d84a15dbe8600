"""A private headless Wayland desktop (sway, Xwayland off): the program's windows from the
compositor's tree (swaymsg), screenshots (grim) and a virtual pointer of ours. GNOME Shell and KWin
(desk.gnome, desk.kde) build on it with their own tools."""

import abc
import json
import os
import re
import subprocess
import time

import numpy as np
from PIL import Image

from desk.desktop import Desktop
from desk.project import SLOW
from desk.waits import run_command

POINTER = os.environ.get("HOLLOW_VIRTUAL_POINTER", "")
SWAY_BACKGROUND = (0x33, 0x55, 0xAA)  # the solid colour sway is configured to show


class WaylandDesktop(Desktop):
    """A headless Wayland compositor with no X server, pointed at through a virtual pointer of ours
    unless the compositor has a pointer of its own for tests."""

    platform = "wayland"
    foreign = ("DISPLAY",)
    display = ""  # the services' SERVICES_DISPLAY
    own_frames = False  # whether the program draws the frames of its framed windows itself

    def __init__(self, artifacts, sound=True, scale=1):
        super().__init__(artifacts, {"SERVICES_DISPLAY": self.display, "SERVICES_SCALE": str(scale)}, sound)
        self.scale = scale
        self.pointer = None
        # The seat has its pointer from the start, as a desktop's has, so a program started later
        # takes it up while it starts. Were it made by the test's first move, a busy program could
        # take it up only after the moves were over and see the pointer just where it came to
        # rest, with no move over anything. It waits in the bottom right corner, where no window
        # lies and its picture falls off the screen.
        try:
            self.park_pointer()
        except BaseException:
            self.close()
            raise

    @abc.abstractmethod
    def output_size(self):
        """The output's size in layout pixels."""

    @abc.abstractmethod
    def background(self, shape):
        """What the desktop shows where no window is, as an array of the given shape."""

    @abc.abstractmethod
    def activate(self, w):
        """Raises and focuses a window."""

    def park_pointer(self):
        width, height = self.output_size()
        self.point(width - 1, height - 1)

    def close(self):
        if self.pointer:
            self.pointer.stdin.close()
            try:
                self.pointer.wait(5)
            except subprocess.TimeoutExpired:
                self.pointer.kill()
                self.pointer.wait()
            self.pointer.stdout.close()
        super().close()

    # -- the pointer
    def _send(self, command):
        if self.pointer is None:
            if not POINTER or not os.access(POINTER, os.X_OK):
                raise AssertionError(f"virtual pointer not built: {POINTER!r}")
            self.pointer = subprocess.Popen(self.pointer_command(), env=self.env, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, text=True)
            width, height = self.output_size()
            self._send(f"size {width} {height}")
        self.pointer.stdin.write(command + "\n")
        self.pointer.stdin.flush()
        if self.pointer.stdout.readline().strip() != "ok":
            raise AssertionError(f"the virtual pointer failed on {command!r}")

    def pointer_command(self):
        return [POINTER]

    def point(self, x, y):
        self._send(f"abs {int(x)} {int(y)}")

    def press(self):
        self._send("down")

    def release(self):
        self._send("up")


class SwayDesktop(WaylandDesktop):
    """sway: its window tree through swaymsg, screenshots through grim."""

    display = "wayland"

    def background(self, shape):
        return np.broadcast_to(np.array(SWAY_BACKGROUND, np.uint8), shape)

    def swaymsg(self, *args):
        return json.loads(run_command(["swaymsg", "-r", *args], env=self.env, timeout=30).stdout)

    # -- looking
    def screenshot(self, name):
        """The whole output in its own pixels (scale times the layout's) as numpy HxWx3 uint8."""
        path = self.shot_path(name)
        run_command(["grim", path], env=self.env, timeout=30)
        return np.asarray(Image.open(path).convert("RGB"))

    def windows(self, pid):
        """The program's windows from the compositor's tree, in layout coordinates."""
        out = []
        todo = [self.swaymsg("-t", "get_tree")]
        while todo:
            node = todo.pop()
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
            if node.get("pid") == pid:
                r = node["rect"]
                out.append({"window": node["id"], "name": node.get("name") or "", "viewable": node["visible"],
                            "app_id": node.get("app_id"), "x": r["x"], "y": r["y"], "width": r["width"],
                            "height": r["height"]})
        return out

    def close_window(self, w):
        """Asks the window to close, as its close button would."""
        self.swaymsg(f"[con_id={w['window']}]", "kill")

    def activate(self, w):
        self.swaymsg(f"[con_id={w['window']}]", "focus")
        time.sleep(0.3 * SLOW)

    def output_size(self):
        rect = self.swaymsg("-t", "get_outputs")[0]["rect"]
        return rect["width"], rect["height"]


_REQUEST = re.compile(r"-> (\w+)@(\d+)\.(\w+)\((.*)\)")


def input_regions(protocol_log):
    """Every input region a client set on a surface, from its WAYLAND_DEBUG log: a list of
    (surface id, rectangles added, rectangles subtracted); None for the whole surface."""
    regions = {}
    out = []
    for line in protocol_log.splitlines():
        m = _REQUEST.search(line)
        if not m:
            continue
        kind, oid, request, args = m.groups()
        if kind == "wl_region" and request in ("add", "subtract"):
            regions.setdefault(oid, ([], []))[request == "subtract"].append(tuple(int(a) for a in args.split(", ")))
        elif kind == "wl_compositor" and request == "create_region":
            regions[re.search(r"wl_region@(\d+)", args).group(1)] = ([], [])
        elif kind == "wl_surface" and request == "set_input_region":
            ref = re.search(r"wl_region@(\d+)", args)
            out.append((oid, *regions[ref.group(1)]) if ref else (oid, None, None))
    return out


def region_mask(added, subtracted, size):
    m = np.zeros((size[1], size[0]), bool)
    for x, y, w, hh in added:
        m[max(y, 0):y + hh, max(x, 0):x + w] = True
    for x, y, w, hh in subtracted:
        m[max(y, 0):y + hh, max(x, 0):x + w] = False
    return m
