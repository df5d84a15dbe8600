"""Starting and ending the program, including the ways start-up can go wrong."""

import os
import time
import unittest


from desk.glyphs import ends_with_full_stop, read_message
from desk.layout import LBL_INFO, TRACK_FILES, WINDOW_POS
from desk.pixels import center, skin_point
from desk.project import SLOW
from desk.sound import best_matching_song
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from desk.watches import OpenWatch
from test_main_window import shown_title


class StartAndEndTest(E2ETestCase):
    def test_missing_readme_shows_the_error_box_first_while_song_one_plays(self):
        start = time.monotonic()
        monitor = self.desktop.record("behind-the-box")
        player = self.launch(readme=False)
        box = wait_until(lambda: self._alive(player) and self.desktop.error_box(player.pid), 20,
                         what="the error box")
        self.assertEqual(box["name"], "Hollowdisk", "the box is captioned with the program's title")
        self.assertIsNone(self.desktop.main_window(player.pid), "main window shown before the box")
        # What the box says, read from its pixels against the messages a reader error can give.
        time.sleep(0.5 * SLOW)
        shot = self.shot("error-box")
        client = shot[box["y"]:box["y"] + box["height"], box["x"]:box["x"] + box["width"]]
        said, scores, line = read_message(client, ["File not found.", "Invalid filename.", "Too many open files.",
                                                     "File access denied.", "I/O error 2."])
        self.assertEqual(said, "File not found.", scores)
        self.assertTrue(ends_with_full_stop(line), "the message lacks its full stop")

        # The first song starts behind the box.
        self.wait_playing(monitor, start)
        self.wait_recorded(monitor, start, 4, onset=True)
        self.assertIsNone(self.desktop.main_window(player.pid), "main window shown while the box is up")
        song, scores = best_matching_song(monitor.from_onset(since=start))
        self.assertEqual(song, 1, f"not song 1 behind the box: {scores}")

        self.desktop.xdotool("windowactivate", "--sync", box["window"].id)
        self.desktop.key("Return")
        self.wait_main_window(player)
        wait_until(lambda: not self.desktop.error_box(player.pid), 30, what="the box to go")
        self.shot("after-ok")
        self.assertEqual(self.end_program(player), 0)

    def test_a_missing_module_is_skipped(self):
        start = time.monotonic()
        monitor = self.desktop.record("song-two-first")
        player = self.launch(missing=("orv-1.xm",))
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        self.wait_recorded(monitor, start, 5, onset=True)
        shot = self.shot("row-one-skipped")
        title, scores = shown_title(self, shot, WINDOW_POS)
        self.assertEqual(title, 2, f"lbl_song should show song 2: {scores}")
        song, scores = best_matching_song(monitor.from_onset(since=start))
        self.assertEqual(song, 2, f"the sink did not carry song 2: {scores}")
        self.assertEqual(self.end_program(player), 0)

    def test_with_every_module_missing_it_keeps_stepping_and_stays_responsive(self):
        start = time.monotonic()
        monitor = self.desktop.record("silence")
        player = self.launch(missing=tuple(TRACK_FILES))
        self.wait_main_window(player)
        # A row lasts one 30 ms tick, so the ten titles go round every 300 ms. A screenshot can take
        # about that long on a loaded machine and would then find the same row each time: the pauses
        # between screenshots vary, and sampling goes on until three rows were seen or time is up.
        titles = set()
        deadline = time.monotonic() + 10 * SLOW
        i = 0
        while len(titles) < 3 and time.monotonic() < deadline:
            shot = self.desktop.screenshot(f"stepping-{i}")
            titles.add(shown_title(self, shot, WINDOW_POS)[0])
            time.sleep(0.05 + 0.037 * (i % 5))
            i += 1
        self.assertGreaterEqual(len(titles), 3, f"lbl_song does not step through the rows: {titles}")
        # It still answers the pointer: the Info label opens its window.
        skin = skin_point(self.mask)
        self.desktop.glide([center((skin[0], skin[1], 1, 1)), center(LBL_INFO)])
        self.desktop.click(*center(LBL_INFO))
        wait_until(lambda: self.desktop.visible(player.pid, "Info"), 30, what="the Info window")
        self.assertEqual(self.end_program(player), 0)
        self.assertEqual(monitor.peak(since=start), 0.0, "something was heard with no module to play")

    def test_closing_the_main_window_ends_the_program_before_the_music_stops(self):
        start = time.monotonic()
        monitor = self.desktop.record("close")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        time.sleep(2)
        main = self.desktop.main_window(player.pid)
        gone, code = self.close_and_watch(player, lambda: self.desktop.close_window(main))
        self.assertEqual(code, 0)
        self.assert_sound_stops_after(monitor, gone)


class NoSoundServerTest(E2ETestCase):
    SOUND = False

    def test_no_sound_output_halts_without_any_window(self):
        # No sound server, and no sound card either even where the machine has one.
        empty = os.path.join(self.desktop.dir, "asound.conf")
        open(empty, "w").close()
        player = self.launch(start=False, extra_env={"ALSA_CONFIG_PATH": empty})
        watch = OpenWatch(player.folder)
        self.addCleanup(watch.close)
        player.start()
        seen = []
        while player.running() and time.monotonic() - player.started < 30 * SLOW:
            seen += [w["name"] for w in self.desktop.visible(player.pid)]
            time.sleep(0.01)
        self.assertEqual(player.wait(5), 2)
        self.assertEqual(seen, [], "a window was shown")
        lines = [l for l in player.stderr().splitlines() if l.strip()]
        self.assertEqual(len(lines), 1, f"expected one line naming the cause: {lines}")
        self.assertRegex(lines[0], r"(?i)sound|audio", "the line does not name the cause")
        self.assertNotIn("readme.nfo", watch.names(), "readme.nfo was opened")


if __name__ == "__main__":
    unittest.main()
