"""Any readme.nfo, however large or strange, leaves the window answering: the window shows at
once, the window thread answers the desktop's media controls at every step (start-up, the first
Info, paging through the text), memory stays small, the Info window shows the text's first lines
as read, and SIGTERM ends the program the orderly way. The big files are made here, at test time.
"""

import os
import random
import re
import signal
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from desk.glyphs import shifted_similarity, tight
from desk.layout import LBL_INFO
from desk.pixels import center, skin_point
from desk.player import Player
from desk.project import ALBUM, SLOW, SOURCE
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from media_bus import PLAYER, MediaPlayerBus

MB = 1 << 20


def _read_bound(path):
    """The most of a readme the Info window's text box takes in, from the header that sets it."""
    with open(path, encoding="utf-8") as header:
        found = re.search(r"kReadmeTextLimit = std::size_t\{(\d+)\} << (\d+);", header.read())
    return int(found.group(1)) << int(found.group(2))


BOUND = _read_bound(os.path.join(SOURCE, "player", "formats", "ReadmeFile.h"))
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def _write(path, parts):
    with open(path, "wb") as f:
        for part in parts:
            f.write(part)


def _repeat(unit, size):
    """unit repeated to exactly size bytes, in pieces of a few megabytes."""
    block = unit * (4 * MB // len(unit) + 1)
    left = size
    while left > 0:
        piece = block[:min(left, len(block))]
        left -= len(piece)
        yield piece


def _noise(size, seed, line_ends):
    """Random bytes without Ctrl-Z (and without CR unless line_ends), in pieces."""
    rnd = random.Random(seed)
    left = size
    while left > 0:
        n = min(left, 4 * MB)
        data = rnd.randbytes(n).replace(b"\x1a", b"z")
        if not line_ends:
            data = data.replace(b"\r", b"r")
        left -= n
        yield data


def text_50mb(path):
    _write(path, [b"Hollowdisk under fifty megabytes of text\r\n", b"   title ....... Bounds\r\n",
                  *_repeat(b"all work and no play makes a long readme, line after line\r\n", 50 * MB)])
    return "Hollowdisk under fifty megabytes of text"


def line_10mb(path):
    _write(path, _repeat(b"one line of ten megabytes and no end ", 10 * MB))
    return "one line of ten megabytes and no end"


def cr_5mb(path):
    _write(path, _repeat(b"\r", 5 * MB))
    return None  # nothing but empty lines


def noise_5mb(path):
    _write(path, [b"noise follows\r\n", *_noise(5 * MB, 1, line_ends=True)])
    return "noise follows"


def dev_zero(path):
    os.symlink("/dev/zero", path)
    return None  # one line of NUL bytes, drawn blank


def noise_line_1mb(path):
    _write(path, [b"a noisy line ", *_noise(MB, 2, line_ends=False)])
    return "a noisy line"


def exactly_the_bound(path):
    head = b"exactly as long as the box takes\r\n"
    tail = b"\r\nthe very last line"
    filler = b"x" * 70 + b"\r\n"
    body = (filler * (BOUND // len(filler)))[:BOUND - len(head) - len(tail)]
    _write(path, [head, body, tail])
    assert os.path.getsize(path) == BOUND
    return "exactly as long as the box takes"


def fifo(path):
    os.mkfifo(path)
    return None  # no writer: an empty text


def held_open(path):
    with open(os.path.join(ALBUM, "readme.nfo"), "rb") as f:
        album = f.read()
    _write(path, [b"held open by another program\r\n", album.split(b"\x1a")[0]])
    return "held open by another program"


CASES = [
    ("text-50MB", text_50mb), ("line-10MB", line_10mb), ("cr-5MB", cr_5mb), ("noise-5MB", noise_5mb),
    ("dev-zero", dev_zero), ("noise-line-1MB", noise_line_1mb), ("exactly-the-bound", exactly_the_bound),
    ("fifo", fifo), ("held-open", held_open),
]


class AnswerProbe:
    """How long the player's window thread takes to answer the media controls, asked over and over
    by answer_probe.py in a process of its own."""

    def __init__(self, address, log):
        self.log = log
        self._out = open(log, "w")
        self.proc = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "answer_probe.py"),
                                      address], stdout=self._out, stderr=subprocess.DEVNULL)

    @property
    def samples(self):
        """(asked at, seconds to answer) for every answer so far."""
        with open(self.log) as f:
            return [tuple(map(float, line.split())) for line in f if line.endswith("\n")]

    def worst(self, since, until):
        """The longest answer to a question asked in [since, until), and how many were asked."""
        taken = [s for t, s in self.samples if since <= t < until]
        return (max(taken) if taken else None), len(taken)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(40)
        self._out.close()


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


def memo_top(shot, window):
    """The first screen row of the Info window's black text box (below any title bar the window
    manager drew within the window's rectangle)."""
    region = shot[window["y"]:window["y"] + window["height"], window["x"] + 10:window["x"] + 600]
    black = (region.max(axis=2) < 16).mean(axis=1)
    rows = np.nonzero(black > 0.5)[0]
    return window["y"] + (int(rows[0]) if rows.size else 0)


def row_mask(shot, window, rows):
    """Silver text pixels of a band of rows of the Info window's text box."""
    top = memo_top(shot, window)
    # Inside the box's frame and left of its scroll bar, whose greys would pass for text.
    band = shot[top + rows[0]:top + rows[1], window["x"] + 4:window["x"] + 660].astype(int)
    return (band.min(axis=2) > 96) & (np.abs(band - 192).max(axis=2) < 70)


def drawn(text):
    im = Image.new("L", (8 * len(text) + 20, 24), 0)
    ImageDraw.Draw(im).text((4, 4), text, font=ImageFont.truetype(MONO, 11), fill=255)
    return tight(np.asarray(im) > 96)


def first_text_row(m):
    """The first run of rows holding lit pixels in a text mask: the box's first line of text."""
    rows = m.any(axis=1)
    lit = np.nonzero(rows)[0]
    if lit.size == 0:
        return m[:0]
    end = lit[0]
    # A row of a glyph can stay dark (the middle of a "t" or "e" at this size): a single dark row
    # does not end the line, the gap between two lines is wider.
    while end < len(rows) and (rows[end] or (end + 1 < len(rows) and rows[end + 1])):
        end += 1
    return m[lit[0]:end]


def first_row_matches(shot, window, expected, others):
    """Whether the window's first text row starts with expected rather than with any of others:
    the row, from its first lit column and as wide as expected drawn, against each drawn."""
    m = first_text_row(row_mask(shot, window, (0, 60)))
    cols = np.nonzero(m.any(axis=0))[0]
    if cols.size == 0:
        return False, {}
    scores = {}
    for text in [expected] + others:
        want = drawn(text)
        got = tight(m[:, cols[0]:cols[0] + want.shape[1]])
        scores[text] = round(shifted_similarity(got, want), 3)
    return max(scores, key=scores.get) == expected, scores


class ReadmeBoundsTest(E2ETestCase):
    DBUS = True

    def setUp(self):
        super().setUp()
        self.bus = MediaPlayerBus(self.desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(self.bus.close)
        self._case_cleanups = []
        self.addCleanup(lambda: [cleanup() for cleanup in self._case_cleanups])

    def info_window(self, player):
        skin = skin_point(self.mask)
        origin = self.origin(player)
        self.desktop.glide([(origin[0] + skin[0], origin[1] + skin[1]), center(LBL_INFO, origin=origin)])
        self.desktop.click(*center(LBL_INFO, origin=origin))
        return wait_until(lambda: self.desktop.visible(player.pid, "Info"), 10, what="the Info window")[0]

    def run_case(self, name, make):
        player = Player(self.desktop, self.artifacts, extra_env={"XDG_CACHE_HOME": self.desktop.dir})
        self._case_cleanups.append(player.close)
        readme = os.path.join(player.folder, "readme.nfo")
        os.remove(readme)
        expected = make(readme)
        holder = None
        if name == "held-open":
            # Another program keeps the file open for writing and goes on adding to it.
            holder = subprocess.Popen([sys.executable, "-c", (
                "import sys, time\n"
                "f = open(sys.argv[1], 'ab', buffering=0)\n"
                "while True:\n"
                "    f.write(b'more from the other program\\r\\n'); time.sleep(0.01)\n"), readme])
            self._case_cleanups.append(lambda: (holder.kill(), holder.wait()))
        probe = AnswerProbe(self.desktop.env["DBUS_SESSION_BUS_ADDRESS"],
                            os.path.join(self.artifacts, f"{name}-answers.txt"))
        self._case_cleanups.append(probe.stop)
        player.start()
        marks = {"launch": player.started}
        self.wait_main_window(player, timeout=20)
        marks["window"] = time.monotonic()
        wait_until(lambda: probe.samples, 20, what="a first answer on the media controls")
        marks["bus"] = probe.samples[0][0]
        time.sleep(1.5 * SLOW)  # the first song starts and is told to the media controls
        marks["first-info"] = time.monotonic()
        info = self.info_window(player)
        time.sleep(0.5 * SLOW)
        shot = self.shot(f"{name}-info")
        marks["scroll"] = time.monotonic()
        for keys in (["Next"] * 6, ["ctrl+End"], ["Prior"] * 3, ["ctrl+Home"]):
            self.desktop.key(*keys)
            time.sleep(0.2)
        time.sleep(0.5 * SLOW)
        marks["end"] = time.monotonic()
        rss = peak_rss_mb(player.pid)
        probe.stop()

        phases = [("start-up", "launch", "first-info"), ("first Info", "first-info", "scroll"),
                  ("Info paged", "scroll", "end")]
        answers = {label: probe.worst(marks[a], marks[b]) for label, a, b in phases}
        shown_after = marks["window"] - marks["launch"]
        print(f"{name:18} window {shown_after:5.2f} s  " +
              "  ".join(f"{label} {worst * 1000 if worst is not None else float('nan'):6.1f} ms ({n})"
                        for label, (worst, n) in answers.items()) +
              f"  peak RSS {rss:5.1f} MB", file=sys.stderr)

        self.assertLess(shown_after, 2.0 * SLOW, "the main window took too long to show")
        for label, (worst, n) in answers.items():
            self.assertGreater(n, 0, f"no media-controls answer during {label}")
            self.assertLess(worst, 1.0 * SLOW, f"the window thread was busy for {worst:.2f} s during {label}")
        if SLOW == 1:  # sanitizers multiply the memory of everything
            self.assertLessEqual(rss, 100, "peak resident memory")

        others = ["noise follows", "held open by another program", "all work and no play makes"]
        if expected is None:
            self.assertEqual(int(row_mask(shot, info, (0, 410)).sum()), 0, "text shown in a blank readme's box")
        else:
            ok, scores = first_row_matches(shot, info, expected, [o for o in others if o != expected])
            self.assertTrue(ok, f"the first line is not shown as read: {scores}")
        if name == "exactly-the-bound":
            # Shown whole, down to its last line.
            self.desktop.key("ctrl+End")
            time.sleep(0.5 * SLOW)
            end = self.shot(f"{name}-end")
            last = tight(first_text_row(row_mask(end, info, (0, 410))[::-1])[::-1])
            self.assertTrue(last.size, "nothing shown at the end")
            scores = {t: round(shifted_similarity(last, drawn(t)), 3)
                      for t in ("the very last line", "x" * 19, "xxxxxxxxxxxxxxxxxxxxxxxxxx")}
            self.assertEqual(max(scores, key=scores.get), "the very last line", scores)

        # The media controls name the album from the text as read.
        album = {"text-50MB": "Bounds", "held-open": "Orv"}.get(name)
        if album:
            self.assertEqual(str(self.bus.properties(PLAYER)["Metadata"].get("xesam:album", "")), album)

        # A desktop's end: the windows vanish, then the program ends with 0.
        gone, code = self.close_and_watch(player, lambda: player.proc.send_signal(signal.SIGTERM))
        self.assertEqual(code, 0, f"SIGTERM ended the program with {code}")

    def test_any_readme_leaves_the_window_answering(self):
        for name, make in CASES:
            with self.subTest(readme=name):
                self.run_case(name, make)
            # Whatever became of a case, its player is gone before the next one starts: a second
            # player would only raise the first and leave.
            for cleanup in self._case_cleanups:
                cleanup()
            self._case_cleanups = []


class EndSignalsTest(E2ETestCase):
    def test_term_int_and_hup_end_the_program_as_exit_does(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                start = time.monotonic()
                monitor = self.desktop.record(f"end-by-{sig.name}")
                player = self.launch()
                self.wait_main_window(player)
                self.wait_playing(monitor, start)
                gone, code = self.close_and_watch(player, lambda: player.proc.send_signal(sig))
                self.assertEqual(code, 0)
                self.assert_sound_stops_after(monitor, gone)
                monitor.stop()
                player.close()


if __name__ == "__main__":
    import unittest
    unittest.main()
