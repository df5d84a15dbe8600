"""scripts/services as the test command and the developers use it: service sets started from inside
each other and from inside a desktop session, a private session bus, and starts that fail."""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import uuid

import numpy as np

from desk.layout import RATE
from desk.services import start_services, stop_services

SOUND_SERVERS = ("pulseaudio", "pipewire")


def marked_processes(mark):
    """Live processes whose environment carries the mark (everything a start launched inherits it)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HD_SERVICES_MARK={mark}".encode() not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{pid}/comm") as f:
                found.append(f"{pid} {f.read().strip()}")
        except OSError:
            continue
    return found


def dominant_frequency(raw):
    """The strongest frequency (Hz) of raw 16-bit stereo sound, or 0 for silence."""
    left = np.frombuffer(raw[:len(raw) // 4 * 4], dtype="<i2")[::2].astype(np.float64)
    if left.size < RATE // 10 or np.abs(left).max() < 300:
        return 0.0
    spectrum = np.abs(np.fft.rfft(left * np.hanning(left.size)))
    return float(np.argmax(spectrum)) * RATE / left.size


def tone(frequency, seconds):
    t = np.arange(int(seconds * RATE)) / RATE
    wave = (0.3 * 32767 * np.sin(2 * np.pi * frequency * t)).astype("<i2")
    return np.repeat(wave, 2).tobytes()


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


class Recording:
    """A sink's monitor, recorded as it arrives."""

    def __init__(self, env):
        self.proc = subprocess.Popen(
            ["parec", "--device=nullsink.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "--latency-msec=20"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.chunks = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while chunk := self.proc.stdout.read1(65536):
            self.chunks.append(chunk)

    def data(self):
        return b"".join(list(self.chunks))

    def frames(self):
        return sum(len(c) for c in list(self.chunks)) // 4

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.thread.join(10)
        self.proc.stdout.close()
        return self.data()


class DesktopBus:
    """A session bus standing in for a desktop's, and a watch on every connection made to it."""

    def __init__(self, folder):
        self.socket = os.path.join(folder, "desktop-bus")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
             f"--address=unix:path={self.socket}"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.watch = subprocess.Popen(
            ["dbus-monitor", "--address", self.address, "type='signal',member='NameOwnerChanged'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        # The watch is ready once it has seen a connection of our own come and go.
        deadline = time.monotonic() + 10
        while not self.connections():
            self.ping()
            if time.monotonic() > deadline:
                raise AssertionError("dbus-monitor does not see the desktop bus")
            time.sleep(0.1)
        self.lines.clear()

    def _read(self):
        for line in self.watch.stdout:
            self.lines.append(line)

    def ping(self):
        subprocess.run(["dbus-send", f"--bus={self.address}", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/", "org.freedesktop.DBus.GetId"], stdout=subprocess.DEVNULL, check=True)

    def connections(self):
        """Unique names of the connections that came or went since the watch began."""
        return sorted({m for line in self.lines for m in re.findall(r'string ":(\d+\.\d+)"', line)})

    def close(self):
        for p in (self.watch, self.daemon):
            p.terminate()
            p.wait(10)
            p.stdout.close()


class ServicesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hd-services-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.mark = uuid.uuid4().hex
        self.base = dict(os.environ, HD_SERVICES_MARK=self.mark)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "XDG_RUNTIME_DIR",
                     "PIPEWIRE_RUNTIME_DIR"):
            self.base.pop(name, None)

    def assert_nothing_left(self):
        left = []
        for _ in range(40):
            left = marked_processes(self.mark)
            if not left:
                return
            time.sleep(0.05)
        self.fail(f"processes left running: {left}")

    def test_sets_nested_inside_a_desktop_session_all_answer_and_leave_its_bus_alone(self):
        """As `scripts/test` run from a desktop: one set started in the desktop's environment, two
        more started at once from inside it. One inner set sees no bus address at all (libdbus would
        start a bus for the display it sees), the other the desktop's bus."""
        for sound in SOUND_SERVERS:
            with self.subTest(sound=sound):
                desktop = DesktopBus(self.folder)
                started = []

                def start(name, env):
                    folder = os.path.join(self.folder, f"{sound}-{name}")
                    services = start_services(folder, {"SERVICES_SOUND": sound}, env)
                    started.append(folder)
                    return services

                try:
                    outer = start("outer", dict(self.base, DBUS_SESSION_BUS_ADDRESS=desktop.address))
                    inner_envs = [dict(self.base, DISPLAY=outer["DISPLAY"]),
                                  dict(self.base, DISPLAY=outer["DISPLAY"], DBUS_SESSION_BUS_ADDRESS=desktop.address)]
                    inner, errors = {}, []

                    def start_inner(i):
                        try:
                            inner[i] = start(f"inner{i}", inner_envs[i])
                        except AssertionError as e:
                            errors.append(str(e))

                    threads = [threading.Thread(target=start_inner, args=(i,)) for i in range(2)]
                    for t in threads:
                        t.start()
                    for t in threads:
                        t.join()
                    self.assertEqual(errors, [])
                    sets = [outer, inner[0], inner[1]]
                    self.assertEqual(len({s["DISPLAY"] for s in sets}), 3)
                    self.assert_all_answer(sets)
                    self.assertEqual(desktop.connections(), [], "a private service connected to the desktop's bus")
                finally:
                    for folder in started:
                        stop_services(folder)
                    desktop.close()
                self.assert_nothing_left()

    def assert_all_answer(self, sets):
        """Every display answers, and every sink carries the tone played into it and no other."""
        for s in sets:
            env = dict(self.base, **s)
            subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL, check=True, timeout=10)
        records = [Recording(dict(self.base, **s)) for s in sets]
        try:
            # Every monitor runs before anything is played, so a late start cannot miss the tone.
            for r in records:
                wait_for(lambda: r.frames() >= RATE // 10, 10, "the monitor to deliver")
            for i, s in enumerate(sets):
                player = subprocess.Popen(["pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=2"],
                                          env=dict(self.base, **s), stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
                player.stdin.write(tone(440 * (i + 1), 0.6))
                player.stdin.close()
                self.assertEqual(player.wait(10), 0)
            wants = (440, 880, 1320)
            for r, want in zip(records, wants):
                wait_for(lambda: abs(dominant_frequency(r.data()) - want) < 5, 10, f"the {want} Hz tone")
        finally:
            heard = [round(dominant_frequency(r.stop())) for r in records]
        for h, want in zip(heard, wants):
            self.assertLess(abs(h - want), 5, f"dominant frequencies heard: {heard}")

    def test_private_session_bus(self):
        """SERVICES_DBUS=1: a bus of its own for the program, which no sound server joins, and which
        stop ends."""
        for sound in SOUND_SERVERS:
            with self.subTest(sound=sound):
                folder = os.path.join(self.folder, f"bus-{sound}")
                env = start_services(folder, {"SERVICES_DBUS": "1", "SERVICES_SOUND": sound}, self.base)
                try:
                    address = env["DBUS_SESSION_BUS_ADDRESS"]
                    self.assertTrue(address.startswith("unix:path=" + folder), address)
                    names = subprocess.run(
                        ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                         "org.freedesktop.DBus.ListNames"], capture_output=True, text=True, check=True).stdout
                    self.assertEqual(re.findall(r'string "([^:"][^"]*)"', names), ["org.freedesktop.DBus"])
                    self.assertEqual(len(re.findall(r'string ":', names)), 1, f"others on the bus: {names}")
                finally:
                    stop_services(folder)
                gone = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus",
                                       "/", "org.freedesktop.DBus.GetId"], capture_output=True)
                self.assertNotEqual(gone.returncode, 0, "the bus still answers after stop")
        self.assert_nothing_left()

    def test_failed_start_names_the_step_and_leaves_nothing_running(self):
        fakes = os.path.join(self.folder, "fakes")
        os.makedirs(fakes)
        for program in ("pulseaudio", "wireplumber"):
            path = os.path.join(fakes, program)
            with open(path, "w") as f:
                f.write("#!/bin/sh\necho 'cannot start: pretend' >&2\nexit 1\n")
            os.chmod(path, 0o755)
        failing = dict(self.base, PATH=fakes + os.pathsep + self.base["PATH"])
        cases = [  # environment, options, the step named, its log
            (self.base, {"SERVICES_SCREEN": "nonsense"}, "Xvfb", "xvfb.log"),
            (failing, {"SERVICES_SOUND": "pulseaudio"}, "PulseAudio", "pulse.log"),
            (failing, {"SERVICES_SOUND": "pipewire", "SERVICES_DBUS": "1"}, "WirePlumber", "wireplumber.log"),
        ]
        for env, options, step, log in cases:
            with self.subTest(step=step):
                folder = os.path.join(self.folder, step)
                with self.assertRaises(AssertionError) as raised:
                    start_services(folder, options, env)
                message = str(raised.exception)
                self.assertEqual(message, f"services: {step} failed to start (see {folder}/{log})")
                self.assertTrue(os.path.getsize(os.path.join(folder, log)) > 0, "the log named is empty")
                self.assertFalse(os.path.exists(os.path.join(folder, "env")))
                self.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
