"""The player on the desktop's session bus: what media controls read and do, one running player
at a time, no sleep while the music sounds, and a bus that hangs holding nothing. Every test runs
its own dbus-daemon (or none); the tools talk to it alone."""

import ctypes
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

import dbus

import harness as h
from harness import E2ETestCase, wait_until
from media_bus import OBJECT, PLAYER, ROOT, SERVICE, MediaPlayerBus
from test_main_window import shown_title


def module_seconds(track):
    """How long a song plays, as the module library itself reckons it."""
    lib = ctypes.CDLL("libopenmpt.so.0")
    lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
    lib.openmpt_module_create_from_memory2.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + [ctypes.c_void_p] * 7
    lib.openmpt_module_get_duration_seconds.restype = ctypes.c_double
    lib.openmpt_module_get_duration_seconds.argtypes = [ctypes.c_void_p]
    lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
    with open(os.path.join(h.ALBUM, h.TRACK_FILES[track - 1]), "rb") as f:
        data = f.read()
    mod = lib.openmpt_module_create_from_memory2(data, len(data), *([None] * 7))
    seconds = lib.openmpt_module_get_duration_seconds(mod)
    lib.openmpt_module_destroy(mod)
    return seconds


class BusTestCase(E2ETestCase):
    DBUS = True  # the desktop's private session bus: the program and the tools run here share it

    def setUp(self):
        super().setUp()
        self.bus = MediaPlayerBus(self.desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(self.bus.close)
        self.cache = tempfile.mkdtemp(prefix="hd-cache-", dir=self.desktop.dir)
        self.tools_env = self.desktop.env

    def launch_on_bus(self, start=True, extra_env=None, **kw):
        env = {"XDG_CACHE_HOME": self.cache}
        env.update(extra_env or {})
        return self.launch(start=start, extra_env=env, **kw)

    def start_playing(self):
        start = time.monotonic()
        monitor = self.desktop.record("sink")
        player = self.launch_on_bus()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        wait_until(self.bus.has_player, 10, what="the player's name on the bus")
        return player, monitor

    def playerctl(self, *args):
        done = subprocess.run(["playerctl", "--player=hollowdisk", *args], env=self.tools_env,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, f"playerctl {args}: {done.stderr.decode()}")
        return done.stdout.decode().strip()

    def shown_song(self, player, name):
        return shown_title(self, self.shot(name), self.origin(player))


class MediaControlsTest(BusTestCase):
    def test_what_plays_is_read_with_the_types_media_controls_expect(self):
        player, _ = self.start_playing()
        self.assertEqual(self.playerctl("status"), "Playing")
        fields = ["mpris:trackid", "xesam:title", "xesam:artist", "xesam:album", "xesam:trackNumber"]
        said = self.playerctl("metadata", "--format", "|".join("{{%s}}" % f for f in fields))
        # playerctl quotes an object path, which tells it from a plain string.
        self.assertEqual(said.split("|"),
                         ["'/org/hollowdisk/track/1'", "The Silent Vessel", "The Quietude", "Orv", "1"])

        meta = self.bus.properties(PLAYER)["Metadata"]
        self.assertIsInstance(meta["mpris:trackid"], dbus.ObjectPath)
        self.assertIsInstance(meta["mpris:length"], dbus.Int64)
        self.assertAlmostEqual(meta["mpris:length"] / 1e6, module_seconds(1), delta=0.001)
        self.assertIsInstance(meta["xesam:artist"], dbus.Array)
        self.assertIsInstance(meta["xesam:trackNumber"], dbus.Int32)
        # The cover, copied out once into the user's cache folder.
        art = str(meta["mpris:artUrl"])
        self.assertTrue(art.startswith("file://" + self.cache), art)
        with open(art[len("file://"):], "rb") as copy, open(os.path.join(h.RESOURCES, "cover.jpg"), "rb") as cover:
            self.assertEqual(copy.read(), cover.read())

        # Position is the time heard, moving on with the music.
        first = int(self.bus.properties(PLAYER)["Position"])
        time.sleep(1.0)
        second = int(self.bus.properties(PLAYER)["Position"])
        self.assertGreater(first, 0)
        self.assertLess(second, (time.monotonic() - player.started) * 1e6)
        self.assertGreater(second - first, 500_000, "Position did not follow the music")

        root = self.bus.properties(ROOT)
        self.assertEqual((root["Identity"], root["DesktopEntry"]), ("Hollowdisk", h.APP_ID))
        self.assertEqual((bool(root["CanQuit"]), bool(root["CanRaise"]), bool(root["HasTrackList"])),
                         (True, True, False))
        controls = self.bus.properties(PLAYER)
        self.assertEqual({k: bool(controls[k]) for k in ("CanGoNext", "CanGoPrevious", "CanPause", "CanSeek",
                                                          "CanControl")},
                         {"CanGoNext": True, "CanGoPrevious": True, "CanPause": False, "CanSeek": False,
                          "CanControl": True})
        self.assertEqual(float(controls["Rate"]), 1.0)
        self.assertEqual(self.end_program(player), 0)

    def test_introspection_is_valid_and_typed_as_the_interfaces_define(self):
        player, _ = self.start_playing()
        # gdbus parses the data before it prints it, in either form.
        printed = {}
        for form in ("--xml", "--only-properties"):
            done = subprocess.run(["gdbus", "introspect", "--session", "--dest", SERVICE, "--object-path", OBJECT,
                                   form], env=self.tools_env, capture_output=True, timeout=30)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            printed[form] = done.stdout.decode()
        self.assertIn("readonly a{sv} Metadata", printed["--only-properties"])
        node = ET.fromstring(printed["--xml"])
        interfaces = {i.get("name"): i for i in node.findall("interface")}
        self.assertLessEqual({ROOT, PLAYER, "org.freedesktop.DBus.Properties"}, set(interfaces))

        def props(name):
            return {p.get("name"): (p.get("type"), p.get("access")) for p in interfaces[name].findall("property")}

        def methods(name):
            return {m.get("name"): [a.get("type") for a in m.findall("arg")] for m in interfaces[name].findall("method")}

        self.assertEqual(methods(ROOT), {"Raise": [], "Quit": []})
        self.assertLessEqual({"Identity": ("s", "read"), "DesktopEntry": ("s", "read"), "CanQuit": ("b", "read"),
                              "CanRaise": ("b", "read"), "HasTrackList": ("b", "read"),
                              "SupportedUriSchemes": ("as", "read"), "SupportedMimeTypes": ("as", "read")}.items(),
                             props(ROOT).items())
        self.assertEqual(methods(PLAYER), {"Next": [], "Previous": [], "Pause": [], "PlayPause": [], "Stop": [],
                                           "Play": [], "Seek": ["x"], "SetPosition": ["o", "x"], "OpenUri": ["s"]})
        self.assertEqual(props(PLAYER), {
            "PlaybackStatus": ("s", "read"), "Rate": ("d", "readwrite"), "Metadata": ("a{sv}", "read"),
            "Volume": ("d", "readwrite"), "Position": ("x", "read"), "MinimumRate": ("d", "read"),
            "MaximumRate": ("d", "read"), "CanGoNext": ("b", "read"), "CanGoPrevious": ("b", "read"),
            "CanPlay": ("b", "read"), "CanPause": ("b", "read"), "CanSeek": ("b", "read"),
            "CanControl": ("b", "read")})
        seeked = interfaces[PLAYER].find("signal[@name='Seeked']")
        self.assertEqual([a.get("type") for a in seeked.findall("arg")], ["x"])
        self.assertEqual(self.end_program(player), 0)

    def test_next_and_previous_change_the_song_as_a_title_click_does(self):
        player, monitor = self.start_playing()
        changes = self.bus.monitor(os.path.join(self.artifacts, "properties-changed.txt"))
        time.sleep(0.5)

        asked = time.monotonic()
        self.playerctl("next")
        time.sleep(5)
        self.assertEqual(self.shown_song(player, "after-next")[0], 2)
        song, scores = h.best_matching_song(monitor.from_onset(since=asked))
        self.assertEqual(song, 2, f"the sink did not carry song 2 after Next: {scores}")
        with open(changes) as f:
            told = f.read()
        self.assertIn('string "org.mpris.MediaPlayer2.Player"', told)
        self.assertIn('object path "/org/hollowdisk/track/2"', told, "no PropertiesChanged for song 2")

        self.playerctl("previous")
        wait_until(lambda: self.playerctl("metadata", "xesam:trackNumber") == "1", 5, what="song 1")
        asked = time.monotonic()
        self.playerctl("previous")  # from the first song to the last
        time.sleep(5)
        self.assertEqual(self.shown_song(player, "after-previous-from-one")[0], 10)
        song, scores = h.best_matching_song(monitor.from_onset(since=asked))
        self.assertEqual(song, 10, f"the sink did not carry song 10 after Previous from song 1: {scores}")
        self.assertEqual(self.playerctl("metadata", "xesam:title"), "Forsaken By The Dawn")
        with open(changes) as f:
            self.assertIn('object path "/org/hollowdisk/track/10"', f.read())
        self.assertEqual(self.end_program(player), 0)

    def test_quit_ends_the_program_as_exit_does(self):
        player, monitor = self.start_playing()
        time.sleep(1)
        gone, code = self.close_and_watch(player, lambda: self.bus.call(ROOT, "Quit"))
        self.assertEqual(code, 0)
        self.assert_sound_stops_after(monitor, gone)
        self.assertFalse(self.bus.has_player(), "the name stayed on the bus")


class OnePlayerTest(BusTestCase):
    def main_windows_on_screen(self):
        """Every mapped skin-sized client window on the screen, whoever owns it."""
        found = []
        for wid in self.desktop.stacking():
            w = self.desktop.dpy.create_resource_object("window", wid)
            try:
                geo = w.get_geometry()
                viewable = w.get_attributes().map_state == h.X.IsViewable
            except Exception:
                continue
            if viewable and geo.width >= h.SKIN_SIZE[0] and geo.height >= h.SKIN_SIZE[1] and geo.width < 700:
                found.append(wid)
        return found

    def test_a_second_start_raises_the_running_player_and_ends_at_once(self):
        first, monitor = self.start_playing()
        main = self.desktop.main_window(first.pid)
        # The Info window goes over the main window, which the second start must bring back up.
        self.desktop.click(*h.center(h.LBL_INFO, origin=self.origin(first)))
        info = wait_until(lambda: self.desktop.visible(first.pid, "Info"), 10, what="the Info window")[0]
        wait_until(lambda: self.desktop.stacking().index(info["window"].id)
                   > self.desktop.stacking().index(main["window"].id), 5, what="Info above the main window")

        # Were it to open the sound output it would find none and halt with a message.
        empty = os.path.join(self.desktop.dir, "asound.conf")
        open(empty, "w").close()
        second = self.launch_on_bus(start=False, extra_env={"PULSE_SERVER": "unix:/nonexistent",
                                                            "ALSA_CONFIG_PATH": empty})
        watch = h.OpenWatch(second.folder)
        self.addCleanup(watch.close)
        second.start()
        code = second.wait(10)
        took = time.monotonic() - second.started
        self.assertEqual(code, 0)
        self.assertLess(took, 1.0 * h.SLOW, f"the second start took {took:.2f} s to end")
        self.assertEqual(watch.names(), [], "the second start opened files of its album")
        self.assertEqual(second.stderr(), "")

        wait_until(lambda: self.desktop.stacking().index(main["window"].id)
                   > self.desktop.stacking().index(info["window"].id), 5, what="the main window raised")
        self.assertEqual(self.main_windows_on_screen(), [main["window"].id])
        since = time.monotonic()
        time.sleep(1.5)
        self.assertTrue(first.running())
        self.assertGreater(monitor.peak(since=since), 0.02, "the first player stopped playing")
        self.assertEqual(self.end_program(first), 0)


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
        self.assertLess(inhibit["at"] - heard, 1.0 * h.SLOW)
        self.assert_taken_for_suspend_only(inhibit)
        # The portal knows the program by its app id, told before anything is asked of it.
        register = self.portal_calls("Register")
        self.assertEqual([c["app_id"] for c in register], [h.APP_ID])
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
            *h.center(h.LBL_CLOSE, origin=self.origin(player))))
        self.assertEqual(code, 0)
        closes = self.portal_calls("Close")
        self.assertEqual([c["handle"] for c in closes], [inhibit["handle"], again["handle"]])
        self.assertEqual(len(self.portal_calls("Inhibit")), 2)
        self.assertEqual(player.stderr(), "")

    def test_with_every_module_gone_the_inhibitor_is_released_and_the_controls_are_told_at_a_pace(self):
        player, monitor = self.start_playing()
        inhibit = wait_until(lambda: self.portal_calls("Inhibit"), 5, what="the inhibitor")[0]
        for name in h.TRACK_FILES:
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
                         (h.APP_ID, "Playing music", 4))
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


class NoBusTest(E2ETestCase):
    def test_without_a_session_bus_starts_stay_independent_and_silent(self):
        # The private services name no bus: they disable it.
        self.assertEqual(self.desktop.env.get("DBUS_SESSION_BUS_ADDRESS"), "disabled:")
        start = time.monotonic()
        monitor = self.desktop.record("sink")
        players = [self.launch(), self.launch()]
        for p in players:
            self.wait_main_window(p)
        self.wait_playing(monitor, start)
        time.sleep(2)
        for p in players:
            self.assertTrue(p.running())
        for p in players:
            self.assertEqual(self.end_program(p), 0)
            self.assertEqual(p.stderr(), "")


class SilentBus:
    """A session bus that accepts connections and never writes, as a hung bus daemon does."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "silent-bus")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(64)
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.held.append(connection)

    def close(self):
        self.server.close()
        for c in self.held:
            c.close()


class HungBusTest(E2ETestCase):
    def start_and_end(self, bus_address, label):
        """Starts the player with the given bus; answers (window, first sound, end) in seconds."""
        start = time.monotonic()
        monitor = self.desktop.record(label)
        player = self.launch(extra_env={"DBUS_SESSION_BUS_ADDRESS": bus_address})
        self.wait_main_window(player)
        window = time.monotonic() - start
        sound = self.wait_playing(monitor, start) - start
        asked = time.monotonic()
        self.assertEqual(self.end_program(player), 0)
        ended = time.monotonic() - asked
        self.assertEqual(player.stderr(), "")
        monitor.stop()
        self.desktop.monitors.remove(monitor)
        return window, sound, ended

    def test_a_bus_that_never_answers_holds_neither_the_window_nor_the_sound(self):
        silent = SilentBus(self.desktop.dir)
        self.addCleanup(silent.close)
        runs = {"no bus": [], "silent bus": []}
        for round_ in range(5):
            for name, address in (("no bus", "disabled:"), ("silent bus", "unix:path=" + silent.path)):
                runs[name].append(self.start_and_end(address, f"{name.replace(' ', '-')}-{round_}"))
        self.assertTrue(silent.held, "the player never tried the silent bus")
        print()
        medians = {}
        for name, times in runs.items():
            medians[name] = [sorted(column)[len(column) // 2] for column in zip(*times)]
            print(f"{name:>10}: window {medians[name][0]:.2f} s, first sound {medians[name][1]:.2f} s, "
                  f"end {medians[name][2]:.2f} s (medians of {len(times)})")
        print("silent / no bus: " + ", ".join(f"{what} {medians['silent bus'][i] / medians['no bus'][i]:.2f}"
                                             for i, what in enumerate(("window", "first sound", "end"))))
        # Before, libdbus's timeouts held the start for 50 s; the ratio is printed, not asserted.
        for i, what in enumerate(("window", "first sound", "end")):
            self.assertLess(medians["silent bus"][i], medians["no bus"][i] + 3.0 * h.SLOW,
                            f"the silent bus held the {what}")


if __name__ == "__main__":
    unittest.main()
