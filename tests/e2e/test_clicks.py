"""Pointer clicks on the main window: hovering and choosing a song, Info, Cover and Exit, and clicks
outside the outline."""

import os
import time
import unittest

import numpy as np
from PIL import Image
from Xlib import X

from desk.layout import LBL_CLOSE, LBL_COVER, LBL_INFO, SPECTRUM, TITLE_LABELS, WINDOW_POS
from desk.pixels import center, crop, lit_pixels, skin_point, text_colour
from desk.project import RESOURCES, SLOW
from desk.sound import best_matching_song
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from test_main_window import shown_title


def yellow(colour):
    return colour is not None and colour[0] > 150 and colour[1] > 150 and colour[2] < 60


def silver(colour):
    return colour is not None and colour[0] > 120 and max(colour) - min(colour) < 30


class ClickTest(E2ETestCase):
    def open_window(self, player, label, name):
        """Points at a command label from the skin, clicks it, and waits for its window."""
        skin = skin_point(self.mask)
        origin = self.origin(player)
        self.desktop.glide([(origin[0] + skin[0], origin[1] + skin[1]), center(label, origin=origin)])
        self.desktop.click(*center(label, origin=origin))
        return wait_until(lambda: self.desktop.visible(player.pid, name), 30, what=f"the {name} window")[0]

    def activate_main(self, player):
        """Brings the main window to the front, as its task-bar button would."""
        self.desktop.xdotool("windowactivate", "--sync", self.desktop.main_window(player.pid)["window"].id)
        time.sleep(0.3 * SLOW)

    def test_hovering_a_title_lights_it_and_clicking_it_plays_that_song(self):
        start = time.monotonic()
        monitor = self.desktop.record("choose-song-4")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        skin = skin_point(self.mask)
        title4 = TITLE_LABELS[3]
        self.desktop.glide([center((skin[0], skin[1], 1, 1)), center(title4)])
        shot = self.wait_shot("hover-title-4", lambda shot: yellow(text_colour(shot, title4, self.skin)),
                              "title 4 to light up under the pointer")
        for i in (0, 2, 4):
            self.assertTrue(silver(text_colour(shot, TITLE_LABELS[i], self.skin)), f"title {i + 1} lit as well")

        clicked = time.monotonic()
        self.desktop.click(*center(title4))
        self.wait_shot("song-4-chosen", lambda shot: shown_title(self, shot, WINDOW_POS)[0] == 4,
                       "lbl_song to show song 4")
        shown = time.monotonic()
        # Song 4 opens loud: its spectrum and levels show in the screenshots, and move.
        shots = []
        for i in range(6):
            time.sleep(0.3)
            shots.append(self.shot(f"song-4-playing-{i}"))
        spectrum = [lit_pixels(crop(s, SPECTRUM)) for s in shots]
        self.assertGreaterEqual(sum(n >= 12 for n in spectrum), 3, f"spectrum mostly dark: {spectrum}")
        self.assertGreater(len({crop(s, SPECTRUM).tobytes() for s in shots}), 3, "spectrum does not move")
        self.assertEqual(self.origin(player), WINDOW_POS, "the window moved on a click")
        title, scores = shown_title(self, shots[-1], WINDOW_POS)
        self.assertEqual(title, 4, f"lbl_song does not show song 4: {scores}")
        # Most of what is judged is to follow the change, however late the click was handled.
        self.wait_recorded(monitor, shown, 4)
        song, scores = best_matching_song(monitor.samples(since=clicked))
        self.assertEqual(song, 4, f"the sink did not change to song 4: {scores}")
        self.assertEqual(self.end_program(player), 0)

    def test_info_and_cover_open_rise_on_a_second_click_and_close_without_ending(self):
        monitor = self.desktop.record("info-cover")
        player = self.launch()
        self.wait_main_window(player)

        info = self.open_window(player, LBL_INFO, "Info")

        def silver_text(shot):
            region = shot[info["y"]:info["y"] + info["height"], info["x"]:info["x"] + info["width"]].astype(int)
            return int(((np.abs(region - 192).max(axis=2) < 50) & (region.min(axis=2) > 120)).sum())

        # A window that has just appeared may not have painted yet on a busy machine.
        self.wait_shot("info-open", lambda shot: silver_text(shot) > 1000, "the Info window to show the readme text")

        self.activate_main(player)
        cover = self.open_window(player, LBL_COVER, "Cover")
        expected = np.asarray(Image.open(os.path.join(RESOURCES, "cover.jpg")).convert("RGB")).astype(int)
        eh, ew = expected.shape[:2]

        def difference(shot):
            shown = shot[cover["y"]:cover["y"] + eh, cover["x"]:cover["x"] + ew].astype(int)
            return float(np.abs(shown - expected).mean())

        self.wait_shot("cover-open", lambda shot: difference(shot) < 4.0, "the Cover window to show the cover")

        # A second click on Info only raises the one Info window.
        self.activate_main(player)
        self.open_window(player, LBL_INFO, "Info")
        main = self.desktop.main_window(player.pid)["window"].id

        def info_on_top():
            order = self.desktop.stacking()
            return order.index(info["window"].id) > max(order.index(cover["window"].id), order.index(main))

        wait_until(info_on_top, 10, what="Info raised to the top")
        self.assertEqual(len(self.desktop.visible(player.pid, "Info")), 1)
        self.shot("info-raised")

        # Closing them only hides them, also while the main window is minimised.
        self.desktop.close_window(info)
        wait_until(lambda: not self.desktop.visible(player.pid, "Info"), 30, what="Info to close")
        time.sleep(0.5 * SLOW)
        self.assertTrue(player.running(), "closing Info ended the program")
        self.assertIsNotNone(self.desktop.main_window(player.pid))
        self.desktop.xdotool("windowminimize", "--sync", main)
        self.desktop.close_window(cover)
        wait_until(lambda: not self.desktop.visible(player.pid, "Cover"), 30, what="Cover to close")
        time.sleep(0.5 * SLOW)
        self.assertTrue(player.running(), "closing Cover ended the program")
        now = time.monotonic()
        wait_until(lambda: monitor.peak(since=now) > 0.01, 15, what="music after closing both")
        self.desktop.xdotool("windowactivate", "--sync", main)
        self.wait_main_window(player)
        self.assertEqual(self.end_program(player), 0)

    def test_exit_with_info_and_cover_open_ends_after_all_windows_vanish(self):
        start = time.monotonic()
        monitor = self.desktop.record("exit")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        self.open_window(player, LBL_INFO, "Info")
        self.activate_main(player)
        self.open_window(player, LBL_COVER, "Cover")
        self.activate_main(player)
        self.shot("before-exit")
        names = sorted(w["name"] for w in self.desktop.visible(player.pid))
        self.assertEqual(len(names), 3, names)
        self.assertTrue(names[0].startswith("Cover") and names[2].startswith("Info"), names)
        skin = skin_point(self.mask)
        self.desktop.glide([center((skin[0], skin[1], 1, 1)), center(LBL_CLOSE)])
        gone, code = self.close_and_watch(player, lambda: self.desktop.click(*center(LBL_CLOSE)))
        self.assertEqual(code, 0)
        self.assert_sound_stops_after(monitor, gone)

    def test_a_click_outside_the_outline_reaches_the_window_below(self):
        # A window of our own, lying across the outline's left edge on the middle row.
        row = 240
        edge = int(np.nonzero(self.mask[row])[0][0])
        x0, y0 = WINDOW_POS
        below = self.desktop.root.create_window(x0 + edge - 30, y0 + row - 15, 60, 30, 0,
                                                self.desktop.dpy.screen().root_depth, X.InputOutput,
                                                X.CopyFromParent, override_redirect=True,
                                                background_pixel=self.desktop.dpy.screen().white_pixel,
                                                event_mask=X.ButtonPressMask)
        below.map()
        self.desktop.dpy.sync()
        player = self.launch()
        self.wait_main_window(player)
        # Unmanaged windows keep their place in the stack: put ours at the bottom, under the player.
        below.configure(stack_mode=X.Below)
        self.desktop.dpy.sync()
        time.sleep(0.5 * SLOW)
        self.shot("window-below")

        def presses():
            got = []
            while self.desktop.dpy.pending_events():
                e = self.desktop.dpy.next_event()
                if e.type == X.ButtonPress and e.window.id == below.id:
                    got.append((e.event_x, e.event_y))
            return got

        presses()
        self.desktop.click(x0 + edge - 10, y0 + row)   # outside the outline, over our window
        self.desktop.dpy.sync()
        time.sleep(0.2)
        self.assertEqual(len(presses()), 1, "the click outside the outline did not reach the window below")
        self.desktop.click(x0 + edge + 10, y0 + row)   # inside: the player's skin is on top
        self.desktop.dpy.sync()
        time.sleep(0.2)
        self.assertEqual(presses(), [], "a click on the skin went through to the window below")
        self.assertTrue(player.running())
        self.assertEqual(self.end_program(player), 0)


if __name__ == "__main__":
    unittest.main()
