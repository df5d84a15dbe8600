"""cmake --install: everything lands in its usual place and the desktop entry starts a working player."""

import configparser
import os
import shutil
import tempfile
import time
import unittest

from PIL import Image

from desk.layout import APP_ID, TRACK_FILES
from desk.sound import best_matching_song
from desk.testcase import E2ETestCase
from desk.waits import run_command

BUILD = os.environ.get("HOLLOW_BUILD", "")


class InstallTest(E2ETestCase):
    def test_installed_entry_starts_the_player_in_the_installed_album(self):
        prefix = tempfile.mkdtemp(prefix="hd-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        run_command(["cmake", "--install", BUILD, "--prefix", prefix], timeout=120)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        applications = os.path.join(prefix, "share", "applications")
        self.assertEqual(os.listdir(applications), [APP_ID + ".desktop"])
        entry.read(os.path.join(applications, APP_ID + ".desktop"))
        e = entry["Desktop Entry"]
        self.assertEqual(e["Type"], "Application")
        self.assertEqual(e["Exec"], os.path.join(prefix, "bin", "Hollowdisk"))
        self.assertEqual(e["Path"], os.path.join(prefix, "share", "hollowdisk", "album"))
        self.assertEqual(sorted(os.listdir(e["Path"])), sorted(TRACK_FILES + ["readme.nfo"]))
        icons = os.path.join(prefix, "share", "icons", "hicolor")
        sizes = sorted(os.listdir(icons), key=lambda size: int(size.split("x")[0]))
        self.assertEqual(sizes, ["16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"])
        for size in sizes:
            with Image.open(os.path.join(icons, size, "apps", e["Icon"] + ".png")) as icon:
                self.assertEqual("%dx%d" % icon.size, size)

        # Started as the desktop would: the entry's program in the entry's folder.
        start = time.monotonic()
        monitor = self.desktop.record("installed")
        player = self.launch(program=e["Exec"], album=e["Path"], in_place=True)
        win = self.wait_main_window(player)
        # Docks match the window to the entry (its icon and name) by its WM_CLASS.
        self.assertEqual(win["window"].get_wm_class()[1], e["StartupWMClass"])
        self.wait_playing(monitor, start)
        self.wait_recorded(monitor, start, 3, onset=True)
        song, scores = best_matching_song(monitor.from_onset(since=start))
        self.assertEqual(song, 1, scores)
        self.assertEqual(self.end_program(player), 0)


if __name__ == "__main__":
    unittest.main()
