"""The main window as it comes up: placed, cut to its outline, labelled, playing song 1 and showing it."""

import os
import time
import unittest

import numpy as np
from PIL import Image
from Xlib import Xatom
from Xlib.ext import shape

from desk.glyphs import mask_similarity, text_mask
from desk.layout import (ALL_CONTROLS, LBL_CLOSE, LBL_COVER, LBL_FORMAT, LBL_INFO, LBL_SIZE, LBL_SONG,
                         LBL_TIME, LBL_TRACKER, LEFTLEVEL, RIGHTLEVEL, TITLE_LABELS, WINDOW_POS)
from desk.pixels import crop, lit_pixels
from desk.project import RESOURCES, SLOW
from desk.sound import best_matching_song
from desk.testcase import E2ETestCase
from desk.waits import wait_until


def shown_title(test, shot, origin):
    """Which title label's text lbl_song shows (by glyph shape), with the scores of all ten."""
    song = text_mask(shot, LBL_SONG, test.skin, origin)
    scores = [mask_similarity(song, text_mask(shot, r, test.skin, origin)) for r in TITLE_LABELS]
    return int(np.argmax(scores)) + 1, scores


class MainWindowTest(E2ETestCase):
    def test_window_is_placed_and_cut_to_the_outline(self):
        player = self.launch()
        win = self.wait_main_window(player)
        self.assertEqual((win["x"], win["y"]), WINDOW_POS, "client area's corner on screen")

        # The X shape, for drawing and for input, is exactly the black part of the mask (the server
        # takes input where both the bounding and the input shape allow it).
        bounding = self.desktop.shape_mask(win, shape.SK.Bounding)
        takes_input = bounding & self.desktop.shape_mask(win, shape.SK.Input)
        for got, label in ((bounding, "bounding"), (takes_input, "input")):
            wrong = int((got != self.mask).sum())
            self.assertEqual(wrong, 0, f"{label} shape differs from the mask in {wrong} pixels")
        # The shape alone cuts the outline here: the window is opaque, with no alpha channel to
        # clear and to carry on every repaint.
        self.assertEqual(win["window"].get_geometry().depth, self.desktop.dpy.screen().root_depth,
                         "the window has an alpha channel")
        # The task bar's icon is the program's, although it reaches the window only after the
        # window was made.
        icon = np.asarray(Image.open(os.path.join(RESOURCES, "icon.png")).convert("RGBA")).astype(np.int32)
        prop = win["window"].get_full_property(self.desktop.dpy.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        self.assertIsNotNone(prop, "the main window has no _NET_WM_ICON")
        values = np.asarray(prop.value, dtype=np.uint64)
        self.assertEqual((int(values[0]), int(values[1])), (icon.shape[1], icon.shape[0]), "icon size")
        argb = values[2:2 + icon.shape[0] * icon.shape[1]].reshape(icon.shape[:2])
        shown = np.stack([(argb >> s) & 0xFF for s in (16, 8, 0, 24)], axis=2).astype(np.int32)
        self.assertTrue(np.array_equal(shown[..., 3], icon[..., 3]), "icon's alpha differs")
        solid = icon[..., 3] >= 64  # fainter pixels lose colour precision on the way through Qt
        self.assertLessEqual(int(np.abs(shown - icon)[solid].max()), 3, "icon's colours differ")

        time.sleep(1.0 * SLOW)
        shot = self.shot("outline")
        x0, y0 = WINDOW_POS
        area = shot[y0:y0 + 480, x0:x0 + 640].astype(np.int16)
        # Outside the outline the black root window shows, never the skin's green surround.
        outside = area[~self.mask]
        self.assertEqual(int(np.abs(outside).max()), 0, "something drawn outside the outline")
        # Inside: the skin, unscaled, except where controls draw over it.
        controls = np.zeros_like(self.mask)
        for x, y, w, hh in ALL_CONTROLS:
            controls[y:y + hh, x:x + w] = True
        bare = self.mask & ~controls
        same = (np.abs(area - self.skin).max(axis=2) <= 2)[bare]
        self.assertGreater(same.mean(), 0.999, "skin not drawn unscaled at the window's corner")
        # Every label carries text.
        for name, rect in [(f"Label{i + 1}", r) for i, r in enumerate(TITLE_LABELS)] + [
                ("lbl_close", LBL_CLOSE), ("lbl_info", LBL_INFO), ("lbl_cover", LBL_COVER),
                ("lbl_song", LBL_SONG), ("lbl_tracker", LBL_TRACKER), ("lbl_time", LBL_TIME),
                ("lbl_size", LBL_SIZE), ("lbl_format", LBL_FORMAT)]:
            self.assertGreater(text_mask(shot, rect, self.skin).sum(), 8, f"{name} shows no text")
        self.assertEqual(self.end_program(player), 0)

    def test_first_song_plays_and_its_details_and_meters_show(self):
        start = time.monotonic()
        monitor = self.desktop.record("first-song")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)

        # The level meters follow the music: lit in the screenshots, and changing from one to the
        # next. (Song 1 opens too softly to light its spectrum; the click tests look at that.)
        time.sleep(1.0)
        shots = check_level_meters_move(self, WINDOW_POS)

        title, scores = shown_title(self, shots[-1], WINDOW_POS)
        self.assertEqual(title, 1, f"lbl_song does not show song 1's title: {scores}")
        self.assertGreater(scores[0], 0.8, f"lbl_song does not show song 1's title: {scores}")

        self.wait_recorded(monitor, start, 8, onset=True)
        song, scores = best_matching_song(monitor.from_onset(since=start))
        self.assertEqual(song, 1, f"the sink did not carry song 1: {scores}")
        self.assertEqual(self.end_program(player), 0)



def check_level_meters_move(test, origin):
    """Eight screenshots 0.3 s apart while the music plays: the level meters are lit in most of
    them and show different levels from one to the next. Returns the screenshots."""
    shots = []
    for i in range(8):
        time.sleep(0.3)
        shots.append(test.shot(f"playing-{i}"))
    lit = [(lit_pixels(crop(s, LEFTLEVEL, origin)), lit_pixels(crop(s, RIGHTLEVEL, origin)))
           for s in shots]
    test.assertGreaterEqual(sum(l > 0 and r > 0 for l, r in lit), 4, f"level meters mostly dark: {lit}")
    levels = {(crop(s, LEFTLEVEL, origin).tobytes(), crop(s, RIGHTLEVEL, origin).tobytes())
              for s in shots}
    test.assertGreater(len(levels), 3, "the level meters do not move with the music")
    return shots


def double(a):
    """A picture at twice the size, each pixel a 2 x 2 block (what sharp scaling gives)."""
    return np.repeat(np.repeat(a, 2, axis=0), 2, axis=1)


class DoubleScaleTest(E2ETestCase):
    SCREEN = "2400x1800x24"

    def test_at_double_scale_the_outline_skin_and_labels_scale_together_and_stay_sharp(self):
        player = self.launch(extra_env={"QT_SCALE_FACTOR": "2"})
        win = wait_until(lambda: self._alive(player) and [w for w in self.desktop.visible(player.pid)
                                                          if w["width"] >= 1280 and w["height"] >= 960], 30,
                         what="the doubled main window")[0]
        self.assertEqual((win["x"], win["y"]), (2 * WINDOW_POS[0], 2 * WINDOW_POS[1]))
        outline = np.zeros((960, 1280), bool)
        for r in win["window"].shape_get_rectangles(shape.SK.Bounding).rectangles:
            outline[r.y:r.y + r.height, r.x:r.x + r.width] = True
        self.assertEqual(int((outline != double(self.mask)).sum()), 0, "outline not doubled pixel for pixel")

        time.sleep(1.0 * SLOW)
        shot = self.shot("double-scale")
        area = shot[win["y"]:win["y"] + 960, win["x"]:win["x"] + 1280].astype(np.int16)
        controls = np.zeros_like(self.mask)
        for x, y, w, hh in ALL_CONTROLS:
            controls[y:y + hh, x:x + w] = True
        same = (np.abs(area - double(self.skin)).max(axis=2) <= 2)[double(self.mask & ~controls)]
        self.assertGreater(same.mean(), 0.999, "skin not drawn doubled with sharp (nearest) pixels")
        for x, y, w, hh in TITLE_LABELS + [LBL_SONG]:
            drawn = (np.abs(area[2 * y:2 * (y + hh), 2 * x:2 * (x + w)] - double(self.skin)[2 * y:2 * (y + hh),
                     2 * x:2 * (x + w)]).max(axis=2) > 70).sum()
            self.assertGreater(drawn, 40, f"no text in the doubled label at {x},{y}")
        self.assertEqual(self.end_program(player, main=win), 0)


if __name__ == "__main__":
    unittest.main()
