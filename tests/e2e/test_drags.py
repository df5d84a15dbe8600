"""Pressing and dragging: the skin and unhovered labels move the window, the slider's thumb moves alone."""

import time
import unittest

from desk.layout import LBL_SONG, SLIDER, TITLE_LABELS, WINDOW_POS
from desk.pixels import center, skin_point, thumb_x
from desk.project import SLOW
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from test_main_window import shown_title


class DragTest(E2ETestCase):
    def assert_still_song_one(self, player, origin, name):
        shot = self.shot(name)
        title, scores = shown_title(self, shot, origin)
        self.assertEqual(title, 1, f"something was clicked: lbl_song shows another song: {scores}")
        self.assertEqual(self.desktop.visible(player.pid, "Info") + self.desktop.visible(player.pid, "Cover"), [])

    def test_dragging_the_skin_or_an_info_label_moves_the_window(self):
        player = self.launch()
        self.wait_main_window(player)
        time.sleep(1.0 * SLOW)
        sx, sy = skin_point(self.mask)
        x0, y0 = WINDOW_POS
        self.desktop.glide([(x0 + sx - 20, y0 + sy), (x0 + sx, y0 + sy)])
        self.desktop.drag((x0 + sx, y0 + sy), (x0 + sx + 70, y0 + sy + 50))
        moved = wait_until(lambda: self.origin(player) != WINDOW_POS and self.origin(player), 20,
                           what="the window to move")
        self.assertEqual(moved, (x0 + 70, y0 + 50), "the window did not follow the drag")
        self.assert_still_song_one(player, moved, "dragged-by-skin")

        # Over the skin, then onto an info label: a press there drags too.
        start = (moved[0] + sx, moved[1] + sy)
        song = center(LBL_SONG, origin=moved)
        self.desktop.glide([start, song])
        self.desktop.drag(song, (song[0] - 40, song[1] + 30))
        again = wait_until(lambda: self.origin(player) != moved and self.origin(player), 20,
                           what="the window to move again")
        self.assertEqual(again, (moved[0] - 40, moved[1] + 30))
        self.assert_still_song_one(player, again, "dragged-by-info-label")
        self.assertEqual(self.end_program(player), 0)

    def test_a_press_on_a_title_before_any_hover_moves_the_window(self):
        # The pointer rests where title 3 will appear, so no move over it is ever delivered.
        title3 = center(TITLE_LABELS[2])
        self.desktop.move(*title3)
        player = self.launch()
        self.wait_main_window(player)
        time.sleep(1.5 * SLOW)
        # Press where the pointer already is: any move before the press would be a hover.
        self.desktop.xdotool("mousedown", 1)
        time.sleep(0.15 * SLOW)
        self.desktop.glide([title3, (title3[0] + 50, title3[1] + 40)])
        self.desktop.xdotool("mouseup", 1)
        x0, y0 = WINDOW_POS
        moved = wait_until(lambda: self.origin(player) != WINDOW_POS and self.origin(player), 20,
                           what="the window to move")
        self.assertEqual(moved, (x0 + 50, y0 + 40))
        time.sleep(0.5 * SLOW)
        self.assert_still_song_one(player, moved, "dragged-by-title-3")
        self.assertEqual(self.end_program(player), 0)

    def test_the_slider_thumb_drags_and_snaps_back_to_the_playing_order(self):
        start = time.monotonic()
        monitor = self.desktop.record("slider")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        time.sleep(2 * SLOW)
        x, y, w, hh = SLIDER
        x0, y0 = WINDOW_POS

        def thumb():
            return thumb_x(self.desktop.grab(x0 + x, y0 + y, w, hh))

        before = thumb()
        self.assertIsNotNone(before, "no thumb on the slider")
        self.desktop.warp(x0 + x + before, y0 + y + hh // 2)
        time.sleep(0.1)
        self.desktop.xdotool("mousedown", 1)
        seen = []
        for step in range(1, 31):
            self.desktop.warp(x0 + x + before + 2 * step, y0 + y + hh // 2)
            time.sleep(0.004)
            seen.append(thumb())
        self.desktop.xdotool("mouseup", 1)
        moved = max((s - before for s in seen if s is not None), default=0)
        self.assertGreater(moved, 20, f"the thumb did not follow the pointer: {seen}")
        time.sleep(0.3 * SLOW)
        after = thumb()
        self.shot("slider-after-drag")
        self.assertLess(abs(after - before), 8, f"the thumb did not snap back: {before} -> {after}")
        self.assertEqual(self.origin(player), WINDOW_POS, "a press on the slider moved the window")
        self.assertEqual(self.end_program(player), 0)


if __name__ == "__main__":
    unittest.main()
