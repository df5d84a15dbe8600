"""Drives the real Hollowdisk program on a private X server and sound server, as a user would.

Every test gets its own Xvfb, window manager and PulseAudio null sink (scripts/services), a
scratch folder holding a copy of the album, and looks at the program only from outside: the X
window tree, screenshots, the pointer, and a recording of the sink's monitor.
"""

import ctypes
import glob
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave
from xml.etree import ElementTree

import numpy as np
from PIL import Image
from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import shape, xtest
from Xlib.protocol import event as xevent

PROGRAM = os.environ.get("HOLLOW_PROGRAM", "")
SOURCE = os.environ.get("HOLLOW_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
ALBUM = os.path.join(SOURCE, "album")
RESOURCES = os.path.join(SOURCE, "resources")
SERVICES = os.path.join(SOURCE, "scripts", "services")
ARTIFACTS = os.environ.get("HOLLOW_ARTIFACTS", os.path.join(tempfile.gettempdir(), "hollowdisk-e2e"))
# Sanitizer builds run the program several times slower: every wait scales with this.
SLOW = float(os.environ.get("HOLLOW_E2E_SLOW", "1"))


def _read_layout(path):
    """The main window's place on the screen and its controls' rectangles (client coordinates:
    left, top, width, height) by object name, from the layout file the program is built from."""
    form = ElementTree.parse(path).getroot().find("widget")
    place = tuple(int(form.find(f"property[@name='{side}']/number").text) for side in ("Left", "Top"))
    controls = {}
    for widget in form.findall("widget"):
        rect = widget.find("property[@name='geometry']/rect")
        if rect is not None and widget.get("class") != "TTransImage":  # the skin picture itself
            controls[widget.get("name")] = tuple(int(rect.find(k).text) for k in ("x", "y", "width", "height"))
    return place, controls


# Where things are on the main window, as its layout places them.
WINDOW_POS, CONTROLS = _read_layout(os.path.join(SOURCE, "ui", "Unit1.ui"))
SKIN_SIZE = (640, 480)
TITLE_LABELS = [CONTROLS[f"Label{n}"] for n in range(1, 11)]
LBL_SONG, LBL_TRACKER, LBL_SIZE, LBL_FORMAT, LBL_TIME = (
    CONTROLS[name] for name in ("lbl_song", "lbl_tracker", "lbl_size", "lbl_format", "lbl_time"))
LBL_CLOSE, LBL_INFO, LBL_COVER = (CONTROLS[name] for name in ("lbl_close", "lbl_info", "lbl_cover"))
LEFTLEVEL, RIGHTLEVEL, SPECTRUM, SLIDER = (
    CONTROLS[name] for name in ("leftlevel", "rightlevel", "VrSpectrum1", "VrSlider1"))
ALL_CONTROLS = list(CONTROLS.values())
TRACK_FILES = ["orv-1.xm", "orv-2.it", "orv-3.xm", "orv-4.it", "orv-5.it", "orv-6.it", "orv-7.xm",
               "orv-8.xm", "orv-9.xm", "orv-10.xm"]


def _read_output_rate(path):
    """The player's output rate (frames per second), from the one header that defines it."""
    with open(path, encoding="utf-8") as header:
        return int(re.search(r"kOutputRate = (\d+);", header.read()).group(1))


# What the program plays at; the services' sinks run at it too, so recordings need no resampling.
RATE = _read_output_rate(os.path.join(SOURCE, "player", "OutputRate.h"))


def _read_app_id(path):
    """The program's app id (desktop entry, AppStream, Wayland, media controls), where the build sets it."""
    with open(path, encoding="utf-8") as lists:
        return re.search(r"set\(HOLLOW_APP_ID (\S+)\)", lists.read()).group(1)


APP_ID = _read_app_id(os.path.join(SOURCE, "CMakeLists.txt"))


def wait_until(predicate, timeout, interval=0.05, what="condition"):
    """Polls predicate until it answers something truthy; returns that answer or raises."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout * SLOW:.1f} s waiting for {what}")
        time.sleep(interval)


def _tail(text, limit=4000):
    if text is None:
        return ""
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    return text if len(text) <= limit else "..." + text[-limit:]


def run_command(args, timeout=120, **kw):
    """Runs a command to its end and answers it; a failure raises with the command, its exit code and
    all it printed on stdout and stderr."""
    args = [str(a) for a in args]
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout * SLOW, **kw)
    except subprocess.TimeoutExpired as e:
        raise AssertionError(f"`{' '.join(args)}` did not end within {timeout * SLOW:.0f} s\n"
                             f"--- its stdout:\n{_tail(e.stdout)}\n--- its stderr:\n{_tail(e.stderr)}") from None
    if done.returncode != 0:
        raise AssertionError(f"`{' '.join(args)}` exited with {done.returncode}\n"
                             f"--- its stdout:\n{_tail(done.stdout)}\n--- its stderr:\n{_tail(done.stderr)}")
    return done


def center(rect, dx=0, dy=0, origin=WINDOW_POS):
    """Screen point at the middle of a control (client rectangle) of a window at origin."""
    x, y, w, h = rect
    return (origin[0] + x + w // 2 + dx, origin[1] + y + h // 2 + dy)


def skin_point(mask, margin=10):
    """A point of the bare skin (client coordinates): inside the outline, away from every control."""
    free = mask.copy()
    for x, y, w, h in ALL_CONTROLS:
        free[max(0, y - margin):y + h + margin, max(0, x - margin):x + w + margin] = False
    # Keep away from the outline's edge too, then take the free point nearest the window's middle.
    inner = free.copy()
    for dy in (-margin, margin):
        inner &= np.roll(mask, dy, axis=0)
    for dx in (-margin, margin):
        inner &= np.roll(mask, dx, axis=1)
    ys, xs = np.nonzero(inner)
    i = int(np.argmin((xs - 320) ** 2 + (ys - 240) ** 2))
    return int(xs[i]), int(ys[i])


def text_colour(shot, rect, skin, origin=WINDOW_POS):
    """Mean colour of the clearly drawn text pixels of a label."""
    x, y, w, h = rect
    region = crop(shot, rect, origin).astype(np.int16)
    diff = np.abs(region - skin[y:y + h, x:x + w]).max(axis=2)
    strong = region[diff > 100]
    return tuple(int(v) for v in strong.mean(axis=0)) if len(strong) else None


def thumb_x(region):
    """Centre column of the slider's thumb (white/silver columns) in a slider-sized region."""
    bright = (region[1:-1].astype(int).min(axis=2) >= 180).sum(axis=0)
    cols = np.nonzero(bright >= 4)[0]
    return float(cols.mean()) if cols.size else None


def load_mask():
    """The outline as a boolean array (True = visible), from the mask's pixel colours."""
    img = Image.open(os.path.join(RESOURCES, "mask.bmp")).convert("RGB")
    a = np.asarray(img)
    return (a == 0).all(axis=2)


def load_skin():
    return np.asarray(Image.open(os.path.join(RESOURCES, "skin.bmp")).convert("RGB")).astype(np.int16)


def crop(img, rect, origin=WINDOW_POS):
    """Part of a screenshot (numpy HxWx3) given in client coordinates of a window at origin."""
    x, y, w, h = rect
    return img[origin[1] + y:origin[1] + y + h, origin[0] + x:origin[0] + x + w]


def lit_pixels(region):
    """Pixels of a meter region showing a lit segment (lime/yellow/red/ramp colours, maroon marker)."""
    r, g, b = region[..., 0].astype(int), region[..., 1].astype(int), region[..., 2].astype(int)
    return int((((r > 100) | (g > 100)) & (b < 80)).sum())


def text_mask(shot, rect, skin, origin=WINDOW_POS, threshold=70):
    """Pixels of a label that differ clearly from the bare skin: its drawn text, cropped tight."""
    x, y, w, h = rect
    diff = np.abs(crop(shot, rect, origin).astype(np.int16) - skin[y:y + h, x:x + w]).max(axis=2)
    m = diff > threshold
    if not m.any():
        return m[:0, :0]
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def mask_similarity(a, b):
    """Overlap of two cropped text masks (1.0 = same glyphs in the same places)."""
    if a.size == 0 or b.size == 0:
        return 0.0
    h, w = max(a.shape[0], b.shape[0]), max(a.shape[1], b.shape[1])
    pa = np.zeros((h, w), bool)
    pb = np.zeros((h, w), bool)
    pa[:a.shape[0], :a.shape[1]] = a
    pb[:b.shape[0], :b.shape[1]] = b
    return float((pa & pb).sum()) / float((pa | pb).sum())


def _tight(m):
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1] if ys.size else m[:0, :0]


def _shifted_similarity(a, b):
    """mask_similarity, allowing the two to be off by a pixel either way."""
    best = 0.0
    hh, ww = max(a.shape[0], b.shape[0]) + 2, max(a.shape[1], b.shape[1]) + 2
    pa = np.zeros((hh, ww), bool)
    pa[1:1 + a.shape[0], 1:1 + a.shape[1]] = a
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            pb = np.zeros((hh, ww), bool)
            pb[1 + dy:1 + dy + b.shape[0], 1 + dx:1 + dx + b.shape[1]] = b
            best = max(best, float((pa & pb).sum()) / float((pa | pb).sum()))
    return best


def read_message(client, candidates, font="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
    """Which of the candidate texts a message box shows: the box's text line (dark on light,
    right of the icon, above the button) against each candidate drawn in the desktop's sans font.
    Returns the best candidate and every candidate's score."""
    from PIL import ImageDraw, ImageFont
    dark = np.asarray(Image.fromarray(client).convert("L")) < 128
    area = dark[:int(dark.shape[0] * 0.6), 48:]
    rows = area.any(axis=1)
    # The text line is the tallest run of rows holding dark pixels.
    runs, start = [], None
    for y, on in enumerate(list(rows) + [False]):
        if on and start is None:
            start = y
        elif not on and start is not None:
            runs.append((start, y))
            start = None
    if not runs:
        return None, {}, dark[:0, :0]
    y0, y1 = max(runs, key=lambda r: (area[r[0]:r[1]].sum(), r[1] - r[0]))
    text = _tight(area[y0:y1])
    scores = {}
    for candidate in candidates:
        best = 0.0
        for size in range(9, 17):
            im = Image.new("L", (600, 60), 255)
            ImageDraw.Draw(im).text((5, 5), candidate, font=ImageFont.truetype(font, size), fill=0)
            best = max(best, _shifted_similarity(text, _tight(np.asarray(im) < 128)))
        scores[candidate] = round(best, 3)
    return max(scores, key=scores.get), scores, text


def ends_with_full_stop(text):
    """Whether a text line's mask ends in a dot: a last glyph, apart from the rest, small and low."""
    cols = text.any(axis=0)
    x = len(cols) - 1
    while x >= 0 and cols[x]:
        x -= 1
    if x < 0:
        return False
    glyph = text[:, x + 1:]
    ys = np.nonzero(glyph.any(axis=1))[0]
    return glyph.shape[1] <= 3 and ys.size <= 3 and ys.min() >= text.shape[0] * 0.6


# ---------------------------------------------------------------- sound


class SoundMonitor:
    """Records the null sink's monitor, stamping each block with the time it arrived."""

    BLOCK = 441  # 10 ms of frames

    def __init__(self, env, wav_path):
        self.wav_path = wav_path
        self.proc = subprocess.Popen(
            ["parec", "--device=nullsink.monitor", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "--latency-msec=10", "--raw"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.blocks = []  # (monotonic time of arrival, int16 array frames x 2)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        size = self.BLOCK * 4
        while True:
            data = self.proc.stdout.read(size)
            if not data:
                return
            now = time.monotonic()
            frames = np.frombuffer(data[:len(data) // 4 * 4], dtype="<i2").reshape(-1, 2)
            with self.lock:
                self.blocks.append((now, frames))

    def samples(self, since=None, until=None):
        """Mono float samples (full scale 1.0) of blocks that arrived in [since, until]."""
        with self.lock:
            chosen = [f for t, f in self.blocks
                      if (since is None or t >= since) and (until is None or t <= until)]
        if not chosen:
            return np.zeros(0)
        a = np.concatenate(chosen).astype(np.float64) / 32768.0
        return a.mean(axis=1)

    def from_onset(self, since=None, threshold=0.003, lead=0.3):
        """The recording since a time, starting lead seconds before the sound set in."""
        s = self.samples(since)
        loud = np.nonzero(np.abs(s) > threshold)[0]
        if loud.size == 0:
            return s[:0]
        return s[max(0, int(loud[0] - lead * RATE)):]

    def peak(self, since=None, until=None):
        s = self.samples(since, until)
        return float(np.abs(s).max()) if s.size else 0.0

    def last_arrival(self):
        """When the newest block arrived (None before the first)."""
        with self.lock:
            return self.blocks[-1][0] if self.blocks else None

    def timeline(self):
        """(arrival time, block peak) for every block so far."""
        with self.lock:
            return [(t, float(np.abs(f).max()) / 32768.0) for t, f in self.blocks]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.thread.join(5)
        self.proc.stdout.close()
        with self.lock:
            data = b"".join(f.tobytes() for _, f in self.blocks)
        with wave.open(self.wav_path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(data)


def read_recording(path):
    """A recording written by SoundMonitor: int16 frames x 2."""
    with wave.open(path, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2)


def silent_runs(frames, longer_than=0.005):
    """Runs of exact digital zero in both channels longer than longer_than seconds, between the
    first and the last sounding frame (where the player's sound broke off, or the song itself is
    silent): a list of (start, length) in seconds from the recording's start."""
    sounding = np.nonzero((frames != 0).any(axis=1))[0]
    if sounding.size == 0:
        return []
    zero = ~(frames[sounding[0]:sounding[-1] + 1] != 0).any(axis=1)
    edges = np.diff(np.concatenate([[0], zero.astype(np.int8), [0]]))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    return [((sounding[0] + a) / RATE, (b - a) / RATE) for a, b in zip(starts, ends)
            if b - a > longer_than * RATE]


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
                lines.append(f"  the program's {name[:-4]} ({path}), its end:\n{_tail(f.read(), 3000)}")
    return "\n".join(lines)


class _OpenMpt:
    """The module library itself, through its C interface, to render what a song must sound like."""

    def __init__(self):
        lib = ctypes.CDLL("libopenmpt.so.0")
        lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
        lib.openmpt_module_create_from_memory2.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + [ctypes.c_void_p] * 7
        lib.openmpt_module_read_interleaved_float_stereo.restype = ctypes.c_size_t
        lib.openmpt_module_read_interleaved_float_stereo.argtypes = [ctypes.c_void_p, ctypes.c_int32,
                                                                     ctypes.c_size_t, ctypes.c_void_p]
        lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.cache = {}

    def render(self, track, seconds):
        """The first seconds of a song, mono, at the library's default render settings."""
        key = (track, seconds)
        if key not in self.cache:
            with open(os.path.join(ALBUM, TRACK_FILES[track - 1]), "rb") as f:
                data = f.read()
            mod = self.lib.openmpt_module_create_from_memory2(data, len(data), *([None] * 7))
            if not mod:
                raise AssertionError(f"libopenmpt cannot load {TRACK_FILES[track - 1]}")
            frames = int(seconds * RATE)
            buf = np.zeros(frames * 2, np.float32)
            got = self.lib.openmpt_module_read_interleaved_float_stereo(mod, RATE, frames, buf.ctypes.data)
            self.lib.openmpt_module_destroy(mod)
            self.cache[key] = buf[:got * 2].reshape(-1, 2).mean(axis=1).astype(np.float64)
        return self.cache[key]


_openmpt = None


def reference_render(track, seconds):
    global _openmpt
    if _openmpt is None:
        _openmpt = _OpenMpt()
    return _openmpt.render(track, seconds)


def _best_normalised_correlation(segment, reference):
    """Highest normalised cross-correlation of segment against every offset into reference."""
    if len(reference) < len(segment):
        return 0.0
    size = 1 << int(np.ceil(np.log2(len(segment) + len(reference))))
    corr = np.fft.irfft(np.fft.rfft(reference, size) * np.conj(np.fft.rfft(segment, size)), size)
    corr = corr[:len(reference) - len(segment) + 1]
    energy = np.concatenate([[0.0], np.cumsum(reference ** 2)])
    norms = np.sqrt(np.maximum(energy[len(segment):] - energy[:-len(segment)], 0.0))
    return float((corr / (norms * np.linalg.norm(segment) + 1e-9)).max())


def similarity_to_song(recording, track, window=0.5):
    """How much of a recording (starting near the song's start) is exactly the song: half-second
    windows of it are each looked up in a clean render of the song's beginning, allowing for the
    delays that output latency and underruns add. Answers the share of windows found (a window
    counts when it matches at 0.95 or better; a window holding a dropout does not)."""
    seconds = len(recording) / RATE
    reference = reference_render(track, int(seconds + 3))
    found = tried = 0
    for t in np.arange(0.5, seconds - window, window):
        segment = recording[int(t * RATE):int((t + window) * RATE)]
        if np.abs(segment).max() < 0.003:
            continue  # a quiet stretch tells nothing
        tried += 1
        if _best_normalised_correlation(segment, reference[:int((t + window + 1.5) * RATE)]) >= 0.95:
            found += 1
    return found / tried if tried else 0.0


def best_matching_song(recording, candidates=range(1, 11)):
    """The song the recording is (if a good part of it is that song, sample for sample), and the
    share of the recording each song explains."""
    scores = {t: round(similarity_to_song(recording, t), 3) for t in candidates}
    best = max(scores, key=scores.get)
    return (best if scores[best] >= 0.25 else None), scores


# ---------------------------------------------------------------- X


# Which sound server the desktops run (scripts/services: pulseaudio or pipewire).
SOUND_SERVER = os.environ.get("HOLLOW_E2E_SOUND", "pulseaudio")


def start_services(folder, options=None, env=None):
    """Starts a private set of services (scripts/services) in folder and answers the environment
    it gives its clients. A failed start raises with the line naming the step and its log."""
    run_env = dict(os.environ if env is None else env)
    run_env.pop("WAYLAND_DISPLAY", None)
    run_env.update(options or {})
    done = subprocess.run([SERVICES, "start", folder], env=run_env, timeout=120, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise AssertionError(done.stderr.strip() or f"scripts/services start ended with {done.returncode}")
    out = {}
    with open(os.path.join(folder, "env")) as f:
        for line in f:
            k, v = line.replace("export ", "", 1).strip().split("=", 1)
            out[k] = v
    return out


def stop_services(folder):
    run_command([SERVICES, "stop", folder], timeout=60)


class Desktop:
    """One private X display (+ window manager) and sound server; with dbus, a private session bus
    (its address in env), else none at all."""

    platform = "xcb"  # the Qt platform the program is started on

    def __init__(self, artifacts, wm=True, sound=True, screen=None, dbus=False):
        self.dir = tempfile.mkdtemp(prefix="hd-e2e-")
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        options = {"SERVICES_SOUND": SOUND_SERVER if sound else "none"}
        if not wm:
            options["SERVICES_NO_WM"] = "1"
        if screen:
            options["SERVICES_SCREEN"] = screen
        if dbus:
            options["SERVICES_DBUS"] = "1"
        # A failed start leaves the folder behind: the line it raises with names a log in it.
        services = start_services(self.dir, options)
        # The program sees the private services only, never a desktop's own (display, sound server
        # or session bus) that the tests may have been started from.
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(services)
        self.sound = sound
        self.dpy = xdisplay.Display(self.env["DISPLAY"])
        self.root = self.dpy.screen().root
        self.monitors = []
        self.shots = 0

    def close(self):
        for m in self.monitors:
            m.stop()
        try:
            self.dpy.close()
        except Exception:
            pass
        stop_services(self.dir)
        shutil.rmtree(self.dir, ignore_errors=True)

    # -- looking
    def screenshot(self, name):
        """The whole screen as numpy HxWx3 uint8; also saved as a PNG among the artifacts."""
        geo = self.root.get_geometry()
        raw = self.root.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
        img = Image.frombytes("RGB", (geo.width, geo.height), raw.data, "raw", "BGRX")
        self.shots += 1
        img.save(os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png"))
        return np.asarray(img)

    # -- the sound server going away and coming back, as a crash and a restart of it would
    def kill_sound(self):
        run_command([SERVICES, "kill-sound", self.dir], timeout=60)

    def start_sound(self):
        """Starts the sound server again; answers the moment it first answered a client, and the
        moment it was ready (null sink running) and start_sound returned."""
        starting = subprocess.Popen([SERVICES, "start-sound", self.dir], stderr=subprocess.PIPE, text=True)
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

    # -- windows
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
        """Puts the pointer at a point of the screen; press and release the left button."""
        self.xdotool("mousemove", x, y)

    def press(self):
        self.xdotool("mousedown", 1)

    def release(self):
        self.xdotool("mouseup", 1)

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

    def warp(self, x, y):
        """Moves the pointer at once (XTEST), for sampling the screen between small moves."""
        xtest.fake_input(self.dpy, X.MotionNotify, x=int(x), y=int(y))
        self.dpy.sync()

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


class OpenWatch:
    """Notes every file opened inside a folder (inotify), to prove what a program did not read."""

    IN_OPEN = 0x20
    IN_NONBLOCK = 0o4000

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(self.IN_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.opened = []

    def names(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            i = 0
            while i + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, i)
                name = data[i + 16:i + 16 + length].rstrip(b"\0").decode()
                if mask & self.IN_OPEN:
                    self.opened.append(name)
                i += 16 + length
        return self.opened

    def close(self):
        os.close(self.fd)


class Player:
    """The program, started in a scratch folder holding a copy of the album."""

    def __init__(self, desktop, artifacts, missing=(), readme=True, extra_env=None, program=PROGRAM,
                 album=ALBUM, in_place=False):
        if not program or not os.access(program, os.X_OK):
            raise AssertionError(f"program not built: {program!r}")
        self.program = program
        self.in_place = in_place
        self.folder = album if in_place else tempfile.mkdtemp(prefix="hd-album-")
        for f in [] if in_place else os.listdir(album):
            if f in missing or (f == "readme.nfo" and not readme):
                continue
            shutil.copy2(os.path.join(album, f), self.folder)
        self.env = dict(desktop.env)
        self.env["QT_QPA_PLATFORM"] = desktop.platform
        self.env.update(extra_env or {})
        self.stdout_path = os.path.join(artifacts, "stdout.txt")
        self.stderr_path = os.path.join(artifacts, "stderr.txt")
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = None

    def start(self):
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.program], cwd=self.folder, env=self.env, stdout=self._out,
                                     stderr=self._err, stdin=subprocess.DEVNULL)
        self.pid = self.proc.pid
        return self

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout * SLOW:.0f} s")

    def stderr(self):
        self._err.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()
        if not self.in_place:
            shutil.rmtree(self.folder, ignore_errors=True)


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
        return Desktop(self.artifacts, wm=self.WM, sound=self.SOUND, screen=self.SCREEN, dbus=self.DBUS)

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
        watch = VanishWatch(self.desktop.env["DISPLAY"], shown)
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
