"""The cases a user meets first, on a headless Wayland compositor with no X server at all: the
outline, hovering and choosing a song, dragging and clicking right after, Info, Cover and Exit.
They run on sway, and on GNOME Shell and KWin (HOLLOW_E2E_COMPOSITOR). sway lets the pointer reach
a floating window over its whole rectangle, so the outline's input region is checked in what the
program sends, not by clicking through it."""

import time
import unittest

import numpy as np

from desk.layout import (ALL_CONTROLS, APP_ID, LBL_CLOSE, LBL_COVER, LBL_INFO, LBL_SONG, SKIN_SIZE, SPECTRUM,
                         TITLE_LABELS)
from desk.pixels import center, crop, skin_point, text_colour
from desk.project import SLOW
from desk.sound import best_matching_song
from desk.testcase import WaylandTestCase
from desk.waits import wait_until
from desk.wayland import input_regions, region_mask
from test_clicks import yellow
from test_main_window import check_level_meters_move, double, shown_title


def print_peak_memory(player, when):
    """Prints the program's peak resident memory so far, for the log of the run."""
    with open(f"/proc/{player.pid}/status") as status:
        peak = next(line.split()[1] for line in status if line.startswith("VmHWM:"))
    print(f"\npeak RSS {when}: {int(peak) / 1024:.1f} MB", flush=True)


class OutlineCase(WaylandTestCase):
    def check_outline(self, player, scale):
        """Outside the outline the background shows, inside the skin (pixel-doubled at scale 2);
        the input region sent for the window's surface is the outline."""
        win = self.wait_main_window(player)
        time.sleep(1.0 * SLOW)
        shot = self.shot(f"outline-scale-{scale}")
        x0, y0 = win["x"] * scale, win["y"] * scale
        area = shot[y0:y0 + 480 * scale, x0:x0 + 640 * scale].astype(np.int16)
        background = self.desktop.background(shot.shape)[y0:y0 + 480 * scale, x0:x0 + 640 * scale]
        mask, skin = self.mask, self.skin
        if scale == 2:
            mask, skin = double(mask), double(skin)
        outside = area[~mask] - background[~mask]
        self.assertEqual(int(np.abs(outside).max()), 0, "something drawn outside the outline")
        controls = np.zeros_like(self.mask)
        for x, y, w, hh in ALL_CONTROLS:
            controls[y:y + hh, x:x + w] = True
        bare = self.mask & ~controls
        same = (np.abs(area - skin).max(axis=2) <= 2)[double(bare) if scale == 2 else bare]
        self.assertGreater(same.mean(), 0.999, "skin not drawn as it is")

        regions = [r for r in input_regions(player.stderr()) if r[1]]
        self.assertTrue(regions, "the program sent no input region")
        _, added, subtracted = regions[-1]
        got = region_mask(added, subtracted, SKIN_SIZE)
        wrong = int((got != self.mask).sum())
        self.assertEqual(wrong, 0, f"the input region differs from the mask in {wrong} pixels")
        return win


class WaylandTest(OutlineCase):
    def test_outline_hover_title_click_and_exit(self):
        start = time.monotonic()
        monitor = self.desktop.record("wayland-song-4")
        player = self.launch(extra_env={"WAYLAND_DEBUG": "1"})
        win = self.check_outline(player, 1)
        # Docks find the installed entry's icon and name by the app id.
        self.assertEqual(win["app_id"], APP_ID)
        origin = (win["x"], win["y"])
        self.wait_playing(monitor, start)
        # What the compositor shows follows the music, not only what the program draws.
        check_level_meters_move(self, origin)

        skin = skin_point(self.mask)
        title4 = TITLE_LABELS[3]
        self.desktop.glide([center((skin[0], skin[1], 1, 1), origin=origin), center(title4, origin=origin)])
        self.wait_shot("hover-title-4", lambda shot: yellow(text_colour(shot, title4, self.skin, origin)),
                       "title 4 to light up under the pointer")
        clicked = time.monotonic()
        self.desktop.click(*center(title4, origin=origin))
        self.wait_shot("song-4", lambda shot: shown_title(self, shot, origin)[0] == 4, "lbl_song to show song 4")
        # Most of what is judged is to follow the change, however late the click was handled.
        self.wait_recorded(monitor, time.monotonic(), 4)
        song, scores = best_matching_song(monitor.samples(since=clicked))
        self.assertEqual(song, 4, f"the sink did not change to song 4: {scores}")

        print_peak_memory(player, "while playing")
        self.desktop.glide([center(title4, origin=origin), center(LBL_CLOSE, origin=origin)])
        self.desktop.click(*center(LBL_CLOSE, origin=origin))
        self.assertEqual(player.wait(20), 0)

    def test_a_drag_follows_the_pointer_exactly_and_the_next_hover_and_click_work(self):
        player = self.launch()
        win = self.wait_main_window(player)
        time.sleep(1.0 * SLOW)
        sx, sy = skin_point(self.mask)
        origin = (win["x"], win["y"])
        # Each drag: one gripping a meter (which may have a surface of its own), then on the skin
        # one with its first step as large as the rest, and a large first step alone.
        spectrum = center(SPECTRUM, origin=(0, 0))
        for (gx, gy), (dx, dy), steps in ((spectrum, (40, 20), 5), ((sx, sy), (100, 50), 10),
                                          ((sx, sy), (-30, 0), 1)):
            grip = (origin[0] + gx, origin[1] + gy)
            self.desktop.glide([(grip[0] - 20, grip[1]), grip])
            self.desktop.drag(grip, (grip[0] + dx, grip[1] + dy), steps)
            moved = wait_until(lambda: self.origin(player) != origin and self.origin(player), 20,
                               what="the window to move")
            self.assertEqual(moved, (origin[0] + dx, origin[1] + dy), f"the window did not follow {dx},{dy}")
            origin = moved

        # Straight from the drag's end onto title 6: it lights, and a click chooses it.
        time.sleep(0.3 * SLOW)
        title6 = center(TITLE_LABELS[5], origin=origin)
        self.desktop.glide([(origin[0] + sx - 30, origin[1] + sy), title6])
        self.wait_shot("hover-after-drag",
                       lambda shot: yellow(text_colour(shot, TITLE_LABELS[5], self.skin, origin)),
                       "title 6 to light up under the pointer right after a drag")
        self.desktop.click(*title6)
        chosen = self.wait_shot("clicked-after-drag", lambda shot: shown_title(self, shot, origin)[0] == 6,
                                "lbl_song to show song 6 chosen right after a drag")
        self.assertEqual(self.origin(player), origin, "the click moved the window")

        # A click on the bare skin moves nothing and chooses nothing; Info works straight after it.
        grip = (origin[0] + sx, origin[1] + sy)
        self.desktop.glide([title6, grip])
        self.desktop.click(*grip)
        time.sleep(0.5 * SLOW)
        self.assertEqual(self.origin(player), origin, "a click on the skin moved the window")
        after = self.shot("after-skin-click")
        self.assertTrue(np.array_equal(crop(after, LBL_SONG, origin), crop(chosen, LBL_SONG, origin)),
                        "a click on the skin chose another song")
        info = center(LBL_INFO, origin=origin)
        self.desktop.glide([grip, info])
        self.desktop.click(*info)
        wait_until(lambda: self.desktop.visible(player.pid, "Info"), 30, what="the Info window")
        self.assertEqual(self.end_program(player), 0)

    def test_still_clicks_on_the_skin_leave_titles_info_and_exit_working(self):
        """A press on the bare skin hands the window to the compositor to move; one that never
        moves may come back as a release, a leave and an enter, or nothing at all (mutter). Each
        time the next click must still do what it does: choose a title, open Info, end."""
        player = self.launch()
        win = self.wait_main_window(player)
        time.sleep(1.0 * SLOW)
        origin = (win["x"], win["y"])
        grip = center((*skin_point(self.mask), 1, 1), origin=origin)
        for n in (3, 8):
            title = center(TITLE_LABELS[n - 1], origin=origin)
            self.desktop.glide([(grip[0] - 20, grip[1]), grip])
            self.desktop.click(*grip)
            time.sleep(0.5 * SLOW)
            self.assertEqual(self.origin(player), origin, "a still click on the skin moved the window")
            self.desktop.glide([grip, title])
            shot = self.shot(f"hover-title-{n}-after-skin-click")
            self.assertTrue(yellow(text_colour(shot, TITLE_LABELS[n - 1], self.skin, origin)),
                            f"title {n} not lit by hovering after a still click on the skin")
            self.desktop.click(*title)
            chosen = wait_until(lambda: shown_title(self, self.shot(f"song-{n}"), origin)[0] == n, 10,
                                what=f"the click after a still click on the skin to choose song {n}")
            self.assertTrue(chosen)
            self.assertEqual(self.origin(player), origin, "the title click moved the window")
        self.desktop.glide([title, grip])
        self.desktop.click(*grip)
        info = center(LBL_INFO, origin=origin)
        self.desktop.glide([grip, info])
        self.desktop.click(*info)
        wait_until(lambda: self.desktop.visible(player.pid, "Info"), 30, what="the Info window")
        self.desktop.activate(self.desktop.main_window(player.pid))
        exit_label = center(LBL_CLOSE, origin=origin)
        self.desktop.glide([info, grip])
        self.desktop.click(*grip)
        self.desktop.glide([grip, exit_label])
        self.desktop.click(*exit_label)
        self.assertEqual(player.wait(20), 0)

    def test_info_and_cover_open_and_close_without_ending(self):
        player = self.launch()
        win = self.wait_main_window(player)
        origin = (win["x"], win["y"])
        skin = skin_point(self.mask)
        for label, name in ((LBL_INFO, "Info"), (LBL_COVER, "Cover")):
            self.desktop.activate(self.desktop.main_window(player.pid))
            self.desktop.glide([center((skin[0], skin[1], 1, 1), origin=origin), center(label, origin=origin)])
            self.desktop.click(*center(label, origin=origin))
            shown = wait_until(lambda: self.desktop.visible(player.pid, name), 30, what=f"the {name} window")[0]
            self.shot(f"{name}-open")
            if self.desktop.own_frames:
                # The program's own title bar: its close button at the right end.
                self.desktop.click(shown["x"] + shown["width"] - 10, shown["y"] + 10)
            else:
                self.desktop.close_window(shown)
            wait_until(lambda: not self.desktop.visible(player.pid, name), 30, what=f"{name} to close")
            time.sleep(0.5 * SLOW)
            self.assertTrue(player.running(), f"closing {name} ended the program")
            self.assertIsNotNone(self.desktop.main_window(player.pid))
        print_peak_memory(player, "with Info and Cover opened")
        self.assertEqual(self.end_program(player), 0)


class WaylandDoubleScaleTest(OutlineCase):
    SCALE = 2

    def test_at_output_scale_2_the_outline_and_skin_are_doubled_and_input_region_is_the_outline(self):
        player = self.launch(extra_env={"WAYLAND_DEBUG": "1"})
        self.check_outline(player, 2)
        self.assertEqual(self.end_program(player), 0)


if __name__ == "__main__":
    unittest.main()
