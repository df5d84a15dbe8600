"""The sound server going away under the playing program, as a crash and a restart of it would."""

import time
import unittest

from desk.layout import TITLE_LABELS
from desk.pixels import center, skin_point, text_colour
from desk.services import SOUND_SERVER
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from test_clicks import yellow


class SoundServerRestartTest(E2ETestCase):
    def test_the_window_answers_while_the_server_is_gone_and_the_music_comes_back_with_it(self):
        start = time.monotonic()
        monitor = self.desktop.record("before")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        time.sleep(1)

        self.desktop.kill_sound()
        killed = time.monotonic()
        # The window goes on answering the pointer while there is no server at all.
        skin = skin_point(self.mask)
        title4 = TITLE_LABELS[3]
        self.desktop.glide([center((skin[0], skin[1], 1, 1)), center(title4)])
        shot = self.shot("hover-without-server")
        self.assertTrue(yellow(text_colour(shot, title4, self.skin)), "the window does not answer the pointer")
        self.desktop.move(*center((skin[0], skin[1], 1, 1)))
        wait_until(lambda: time.monotonic() - killed > 2, 5, what="two seconds without a server")
        self.assertTrue(player.running(), f"the program ended without its server: {player.stderr()[-500:]}")

        answered, ready = self.desktop.start_sound()
        monitor = self.desktop.record("after")
        back = self.wait_playing(monitor, ready, timeout=10)
        print(f"\n{SOUND_SERVER}: sound back {back - answered:.2f} s after the server answered again "
              f"({back - ready:.2f} s after its null sink ran)")
        self.assertEqual(self.end_program(player), 0)
        self.assertEqual(player.stderr().strip(), "", "the program complained")


if __name__ == "__main__":
    unittest.main()
