"""The test case that gives each end-to-end test a private desktop of its own (X11, or a Wayland
compositor), starts the program on it, and shows the evidence when a test fails."""

import glob
import os
import shutil
import sys
import time
import unittest
import wave

from desk.gnome import GnomeDesktop
from desk.kde import KdeDesktop
from desk.layout import RATE
from desk.pixels import load_mask, load_skin
from desk.player import Player
from desk.project import ARTIFACTS, SLOW
from desk.sound import read_recording, silent_runs
from desk.waits import tail, wait_until
from desk.wayland import SwayDesktop
from desk.x11 import XDesktop


def evidence(artifacts):
    """What a failed test leaves to look at: where its screenshots and recordings lie, the last
    screenshot, the silent runs in each recording, and the end of what the program printed."""
    lines = [f"evidence of the failed test, in {artifacts}:"]
    shots = glob.glob(os.path.join(artifacts, "*.png"))
    lines.append(f"  last screenshot: {max(shots, key=os.path.getmtime)}" if shots else "  no screenshot")
    for path in sorted(glob.glob(os.path.join(artifacts, "*.wav"))):
        try:
            frames = read_recording(path)
        except (OSError, EOFError, wave.Error) as e:
            lines.append(f"  recording {path}: unreadable ({e})")
            continue
        runs = silent_runs(frames)
        said = ", ".join(f"{start:.3f} s ({length * 1000:.0f} ms)" for start, length in runs[:30])
        more = f", and {len(runs) - 30} more" if len(runs) > 30 else ""
        lines.append(f"  recording {path}: {len(frames) / RATE:.1f} s, {len(runs)} silent runs over 5 ms"
                     + (f": {said}{more}" if runs else ""))
    for name in ("stderr.txt", "stdout.txt"):
        path = os.path.join(artifacts, name)
        if os.path.exists(path) and os.path.getsize(path):
            with open(path, "rb") as f:
                lines.append(f"  the program's {name[:-4]} ({path}), its end:\n{tail(f.read(), 3000)}")
    return "\n".join(lines)


class E2ETestCase(unittest.TestCase):
    """Gives each test its own desktop; the program and recordings are cleaned up after it."""

    WM = True
    SOUND = True
    SCREEN = None
    DBUS = False  # a private session bus for the program

    def run(self, result=None):
        result = result if result is not None else self.defaultTestResult()
        failed_before = len(result.failures) + len(result.errors)
        super().run(result)
        # By now the desktop is closed, so every recording is written out.
        if len(result.failures) + len(result.errors) > failed_before and hasattr(self, "artifacts"):
            print("\n" + evidence(self.artifacts), file=sys.stderr, flush=True)
        return result

    def setUp(self):
        self.artifacts = os.path.join(ARTIFACTS, self.id().split(".", 1)[-1])
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.desktop = self.make_desktop()
        self.addCleanup(self.desktop.close)
        self.skin = load_skin()
        self.mask = load_mask()

    def make_desktop(self):
        return XDesktop(self.artifacts, wm=self.WM, sound=self.SOUND, screen=self.SCREEN, dbus=self.DBUS)

    def launch(self, start=True, **kw):
        p = Player(self.desktop, self.artifacts, **kw)
        self.addCleanup(p.close)
        return p.start() if start else p

    def wait_main_window(self, player, timeout=20):
        return wait_until(lambda: self._alive(player) and self.desktop.main_window(player.pid), timeout,
                          what="the main window")

    def _alive(self, player):
        if not player.running():
            raise AssertionError(f"the program ended early with {player.proc.returncode}: "
                                 f"{player.stderr()[-2000:]}")
        return True

    def shot(self, name):
        return self.desktop.screenshot(name)

    def wait_shot(self, name, check, what, timeout=20):
        """Takes screenshots until check(screenshot) holds; answers that screenshot."""
        shot = None

        def looked():
            nonlocal shot
            shot = self.shot(name)
            return check(shot)

        wait_until(looked, timeout, interval=0.2, what=what)
        return shot

    def wait_recorded(self, monitor, since, seconds, timeout=30, onset=False):
        """Waits until the recording holds seconds of sound that arrived after since (counted from
        the sound's onset with onset=True); the recorder may run behind on a busy machine."""
        def enough():
            got = monitor.from_onset(since=since) if onset else monitor.samples(since=since)
            return len(got) >= seconds * RATE
        wait_until(enough, timeout + seconds, interval=0.2, what=f"{seconds} s of recorded sound")

    def origin(self, player):
        w = self.desktop.main_window(player.pid)
        self.assertIsNotNone(w, "main window not shown")
        return (w["x"], w["y"])

    def wait_playing(self, monitor, since, timeout=15, level=0.02):
        """Waits until the sink carries sound (not silence) that arrived after since."""
        wait_until(lambda: monitor.peak(since=since) > level, timeout, what="sound from the sink")
        return time.monotonic()

    def end_program(self, player, timeout=20, main=None):
        """Ends the program through the window manager's close of the main window."""
        w = main or self.desktop.main_window(player.pid)
        if w:
            self.desktop.close_window(w)
        return player.wait(timeout)

    def close_and_watch(self, player, closer, timeout=20):
        """Runs closer (a user's way of ending the program) and notes when the program's last window
        vanished; returns (time the windows were gone, exit code)."""
        shown = [w["window"].id for w in self.desktop.visible(player.pid)]
        self.assertTrue(shown, "no window to close")
        watch = self.desktop.watch_vanishing(shown)
        closer()
        code = player.wait(timeout)
        wait_until(lambda: watch.gone_at, 5, what="the windows to vanish")
        return watch.gone_at, code

    def assert_sound_stops_after(self, monitor, gone):
        """The music was still coming when the windows vanished, and stopped after that."""
        # The recorder delivers late on a busy machine: wait for what the sink carried half a
        # second after the windows vanished.
        wait_until(lambda: (monitor.last_arrival() or 0) > gone + 0.5, 20,
                   what="the recording to reach past the end")
        timeline = monitor.timeline()
        sounding = [t for t, peak in timeline if peak > 1e-4]
        self.assertTrue(sounding, "nothing was heard at all")
        last = max(sounding)
        self.assertGreaterEqual(last, gone - 0.02,
                                f"the music stopped {gone - last:.3f} s before the windows vanished")
        self.assertLess(last, gone + 3 * SLOW, "the music went on after the program ended")
        self.assertEqual(monitor.peak(since=last + 0.05), 0.0, "sound after the end")


# Which compositor the Wayland tests run on: sway, gnome or kde.
COMPOSITOR = os.environ.get("HOLLOW_E2E_COMPOSITOR", "sway")
WAYLAND_DESKTOPS = {"sway": SwayDesktop, "gnome": GnomeDesktop, "kde": KdeDesktop}


class WaylandTestCase(E2ETestCase):
    """The same, on the Wayland compositor HOLLOW_E2E_COMPOSITOR names (sway unless it says else)."""

    SCALE = 1

    def make_desktop(self):
        return WAYLAND_DESKTOPS[COMPOSITOR](self.artifacts, sound=self.SOUND, scale=self.SCALE)
