"""What the program played: a recording of the null sink's monitor, the silent runs in it, and which
song it is, against a clean render of each song by the module library itself."""

import ctypes
import os
import signal
import subprocess
import threading
import time
import wave

import numpy as np

from desk.layout import RATE, TRACK_FILES
from desk.project import ALBUM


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

    def frames_and_start(self):
        """Every frame so far (int16, frames x 2) and the monotonic time of the first one. A block's
        frames end when it arrived; the earliest such estimate over the whole recording (the block
        that waited least) fixes the time line, so a block the scheduler delayed does not move it."""
        with self.lock:
            blocks = list(self.blocks)
        if not blocks:
            return np.zeros((0, 2), np.int16), None
        ends = np.cumsum([len(f) for _, f in blocks])
        start = min(t - n / RATE for (t, _), n in zip(blocks, ends))
        return np.concatenate([f for _, f in blocks]), start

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


def _long_zero_runs(zero, longer_than):
    """Runs of True in zero longer than longer_than seconds that lie between the first and the last
    False: (start, end) frame pairs."""
    sounding = np.nonzero(~zero)[0]
    if sounding.size == 0:
        return []
    inner = zero[sounding[0]:sounding[-1] + 1]
    edges = np.diff(np.concatenate([[0], inner.astype(np.int8), [0]]))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    return [(sounding[0] + a, sounding[0] + b) for a, b in zip(starts, ends) if b - a > longer_than * RATE]


def silent_runs(frames, longer_than=0.005):
    """Runs of exact digital zero in both channels longer than longer_than seconds, between the
    first and the last sounding frame (where the player's sound broke off, or the song itself is
    silent): a list of (start, length) in seconds from the recording's start."""
    zero = ~(frames != 0).any(axis=1)
    return [(a / RATE, (b - a) / RATE) for a, b in _long_zero_runs(zero, longer_than)]


def without_dropouts(recording, longer_than=0.005):
    """A mono recording with its inner runs of exact digital zero longer than longer_than seconds
    cut out. A sound server that finds a stream empty plays silence and then the rest of the stream
    as it comes, so what is left joins up sample for sample where the stream lost nothing."""
    runs = _long_zero_runs(recording == 0, longer_than)
    if not runs:
        return recording
    keep = np.ones(len(recording), bool)
    for a, b in runs:
        keep[a:b] = False
    return recording[keep]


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


def best_normalised_correlation(segment, reference):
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
    counts when it matches at 0.95 or better)."""
    seconds = len(recording) / RATE
    reference = reference_render(track, int(seconds + 3))
    found = tried = 0
    for t in np.arange(0.5, seconds - window, window):
        segment = recording[int(t * RATE):int((t + window) * RATE)]
        if np.abs(segment).max() < 0.003:
            continue  # a quiet stretch tells nothing
        tried += 1
        if best_normalised_correlation(segment, reference[:int((t + window + 1.5) * RATE)]) >= 0.95:
            found += 1
    return found / tried if tried else 0.0


def best_matching_song(recording, candidates=range(1, 11)):
    """The song the recording is (if a good part of it is that song, sample for sample), and the
    share of the recording each song explains."""
    # Which song plays is judged here, not whether it plays unbroken, which the silent runs tell. A
    # server that ran dry played silence and then the rest of the stream, so the recording is also
    # judged with those silences cut out; one that dropped sound left a short hole in place of it,
    # which the windows bear as they stand.
    closed = without_dropouts(recording)
    versions = [recording] + ([closed] if len(closed) < len(recording) else [])
    scores = {t: round(max(similarity_to_song(v, t) for v in versions), 3) for t in candidates}
    best = max(scores, key=scores.get)
    return (best if scores[best] >= 0.25 else None), scores

