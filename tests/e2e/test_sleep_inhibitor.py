"""No sleep while the music sounds: the player holds the desktop's suspend inhibitor (the desktop
portal's, else KDE's or GNOME's power management) while the album is heard. The desktop's side is
the test's own stand-in (stand_in_portal.py) on the test's private session bus."""

import json
import os
import subprocess
import sys
import time
import unittest

from desk.layout import APP_ID, LBL_CLOSE, TRACK_FILES
from desk.pixels import center
from desk.project import SLOW
from desk.waits import wait_until
from test_desktop_bus import BusTestCase


class StandInInhibitorCase(BusTestCase):
    """The desktop's inhibitor here is the test's own stand-in (stand_in_portal.py), as SERVICE."""

    SERVICE = "portal"

    def setUp(self):
        super().setUp()
        self.portal_log = os.path.join(self.artifacts, "portal-calls.jsonl")
        errors = open(os.path.join(self.artifacts, "portal-stderr.txt"), "w")
        self.addCleanup(errors.close)
        portal = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "stand_in_portal.py"),
                                   self.desktop.env["DBUS_SESSION_BUS_ADDRESS"], self.portal_log, self.SERVICE],
                                  stderr=errors)
        self.addCleanup(lambda: (portal.terminate(), portal.wait(10)))
        wait_until(lambda: self.portal_calls("Ready"), 10, what="the stand-in portal")

    def portal_calls(self, name=None):
        if not os.path.exists(self.portal_log):
            return []
        with open(self.portal_log) as f:
            calls = [json.loads(line) for line in f if line.endswith("\n")]
        return [c for c in calls if name is None or c["call"] == name]



class SleepInhibitorTest(StandInInhibitorCase):
    """The machine may not suspend while the album is heard."""

    def first_sound(self, monitor, since):
        return next(t for t, peak in monitor.timeline() if t >= since and peak > 0.003)

    def assert_taken_for_suspend_only(self, inhibit):
        self.assertEqual(inhibit["flags"], 4, "asked for more than suspend (1 logout, 2 user switch, 8 idle)")
        self.assertEqual(inhibit["reason"], "Playing music")

    def test_sleep_is_held_off_while_the_music_sounds_and_released_at_exit(self):
        start = time.monotonic()
        monitor = self.desktop.record("sink")
        player = self.launch_on_bus()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        inhibit = wait_until(lambda: self.portal_calls("Inhibit"), 5, what="the inhibitor")[0]
        heard = self.first_sound(monitor, start)
        print(f"\ninhibitor taken {inhibit['at'] - heard:+.3f} s after the first sound")
        self.assertLess(inhibit["at"] - heard, 1.0 * SLOW)
        self.assert_taken_for_suspend_only(inhibit)
        # The portal knows the program by its app id, told before anything is asked of it.
        register = self.portal_calls("Register")
        self.assertEqual([c["app_id"] for c in register], [APP_ID])
        self.assertLess(register[0]["at"], inhibit["at"])

        # The sound server gone: nothing is heard, so the machine may sleep; back, it may not.
        time.sleep(1)
        self.desktop.kill_sound()
        killed = time.monotonic()
        close = wait_until(lambda: self.portal_calls("Close"), 15, what="the inhibitor's release")[0]
        self.assertEqual(close["handle"], inhibit["handle"])
        print(f"released {close['at'] - killed:.2f} s after the sound server went away")
        self.desktop.start_sound()
        again = wait_until(lambda: self.portal_calls("Inhibit")[1:], 20, what="the inhibitor again")[0]
        self.assert_taken_for_suspend_only(again)

        gone, code = self.close_and_watch(player, lambda: self.desktop.click(
            *center(LBL_CLOSE, origin=self.origin(player))))
        self.assertEqual(code, 0)
        closes = self.portal_calls("Close")
        self.assertEqual([c["handle"] for c in closes], [inhibit["handle"], again["handle"]])
        self.assertEqual(len(self.portal_calls("Inhibit")), 2)
        self.assertEqual(player.stderr(), "")

    def test_with_every_module_gone_the_inhibitor_is_released_and_the_controls_are_told_at_a_pace(self):
        player, monitor = self.start_playing()
        inhibit = wait_until(lambda: self.portal_calls("Inhibit"), 5, what="the inhibitor")[0]
        for name in TRACK_FILES:
            os.remove(os.path.join(player.folder, name))
        changes = self.bus.monitor(os.path.join(self.artifacts, "properties-changed.txt"))
        time.sleep(0.5)
        asked = time.monotonic()
        self.playerctl("next")  # no song loads any more: the album tries the next one every tick
        close = wait_until(lambda: self.portal_calls("Close"), 15, what="the inhibitor's release")[0]
        self.assertEqual(close["handle"], inhibit["handle"])
        print(f"\nreleased {close['at'] - asked:.2f} s after the last song stopped")
        self.assertTrue(player.running())

        # The media controls hear of the songs tried a few times a second, not at every tick.
        counted_from = time.monotonic()
        with open(changes) as f:
            before = f.read().count("member=PropertiesChanged")
        time.sleep(4)
        with open(changes) as f:
            during = f.read().count("member=PropertiesChanged") - before
        rate = during / (time.monotonic() - counted_from)
        print(f"PropertiesChanged {rate:.1f} per second while no module loads")
        self.assertGreater(during, 0, "the media controls were told nothing")
        self.assertLessEqual(rate, 5.0)
        self.assertEqual(self.portal_calls("Inhibit"), [inhibit], "taken again with nothing to hear")
        self.assertEqual(self.end_program(player), 0)


class DesktopPowerManagementCase(StandInInhibitorCase):
    """Where no portal answers, the desktop's own power management is asked: KDE's, then GNOME's."""

    def take_and_release(self):
        player, _ = self.start_playing()
        inhibit = wait_until(lambda: self.portal_calls("Inhibit"), 5, what="the inhibitor")[0]
        self.assertEqual((inhibit["application"], inhibit["reason"], inhibit["flags"]),
                         (APP_ID, "Playing music", 4))
        self.assertEqual(self.end_program(player), 0)
        self.assertEqual([c["cookie"] for c in self.portal_calls("Close")], [inhibit["cookie"]])


class KdePowerManagementTest(DesktopPowerManagementCase):
    SERVICE = "kde"

    def test_kde_power_management_holds_off_sleep_while_the_music_sounds(self):
        self.take_and_release()


class GnomeSessionManagerTest(DesktopPowerManagementCase):
    SERVICE = "gnome"

    def test_gnome_session_manager_holds_off_suspend_while_the_music_sounds(self):
        self.take_and_release()


if __name__ == "__main__":
    unittest.main()
