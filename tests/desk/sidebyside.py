"""Programs played side by side on one private desktop, for the benches that set the player beside
its peers: the desktop (or bare services) and its recorder, each program's command line, the
processor time of each thread over a span of playback, and the figures' medians and ratios."""

import os
import statistics
import subprocess
import time

from desk import wayland
from desk.layout import RATE
from desk.proc import status, thread_times
from desk.project import ALBUM
from desk.services import service_pid, start_services
from desk.sound import SoundMonitor
from desk.x11 import XDesktop


def open_desktop(state, wayland_desktop, dbus=False):
    """A private display server and sound server (sway or Xvfb + openbox); answers the desktop,
    the programs' environment and the display server's pid."""
    artifacts = os.path.join(state, "artifacts")
    desktop = wayland.SwayDesktop(artifacts) if wayland_desktop else XDesktop(artifacts, dbus=dbus)
    env = dict(desktop.env, QT_QPA_PLATFORM=desktop.platform)
    return desktop, env, service_pid(desktop.dir, "sway" if wayland_desktop else "xvfb")


def start_bare(folder, display):
    """A private display server (SERVICES_DISPLAY: x11, wayland, gnome, kde) and sound server in
    folder, with no pointer; answers the programs' environment."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(start_services(folder, {"SERVICES_DISPLAY": display}))
    env["QT_QPA_PLATFORM"] = "xcb" if display == "x11" else "wayland"
    return env


def record(env, state):
    """Records the sink's monitor, each frame on the monotonic clock (SoundMonitor.frames_and_start)."""
    return SoundMonitor(env, os.path.join(state, "monitor.wav"))


def thread_role(pid, tid, name, kind):
    if kind == "player":
        if tid == pid:
            return "UI thread"
        if name.startswith(("SDLAudio", "HollowAudio")):  # SDL's output, or the native one
            return "audio thread"
    elif tid == pid:
        return "main (render) thread"
    return name


def cpu_window(pid, xvfb_pid, seconds, rss_samples):
    """CPU ms per second and wake-ups per second of each thread over `seconds` of playback."""
    before, x_before = thread_times(pid), thread_times(xvfb_pid)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        rss_samples.append(status(pid)["VmRSS"])
        time.sleep(0.02)
    after, x_after = thread_times(pid), thread_times(xvfb_pid)
    span = time.monotonic() - start
    per_thread = {}
    for tid, (name, cpu, sleeps) in after.items():
        _, cpu0, sleeps0 = before.get(tid, (name, 0, 0))
        per_thread[(tid, name)] = ((cpu - cpu0) / 1e6 / span, (sleeps - sleeps0) / span)
    x_cpu = sum(c for _, c, _ in x_after.values()) - sum(c for _, c, _ in x_before.values())
    return per_thread, x_cpu / 1e6 / span


def command_for(kind, program, module):
    """The command line and folder that play the album's first song: the player (in the album
    folder, as the desktop entry starts it) or openmpt123 on the same module, looping."""
    if kind == "player":
        return [program], ALBUM
    return (["openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--float",
             "--filter", "8", "--driver", "pulseaudio", "--repeat", "-1", module],
            os.path.dirname(module))


def end_process(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, unit=""):
    return "n/a" if value is None else f"{value:8.1f}{unit}"


def ratio(a, b):
    return "" if a is None or b in (None, 0) else f"{a / b:6.2f}x"
