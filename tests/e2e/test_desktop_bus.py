"""The player on the desktop's session bus: what media controls read and do, one running player
at a time, and a bus that hangs holding nothing. Every test runs its own dbus-daemon (or none);
the tools talk to it alone."""

import ctypes
import os
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

import dbus
from Xlib import X

from desk.layout import APP_ID, LBL_INFO, SKIN_SIZE, TRACK_FILES
from desk.pixels import center
from desk.project import ALBUM, RESOURCES, SLOW
from desk.sound import best_matching_song
from desk.testcase import E2ETestCase
from desk.waits import wait_until
from desk.watches import OpenWatch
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
    with open(os.path.join(ALBUM, TRACK_FILES[track - 1]), "rb") as f:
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
        with open(art[len("file://"):], "rb") as copy, open(os.path.join(RESOURCES, "cover.jpg"), "rb") as cover:
            self.assertEqual(copy.read(), cover.read())

        # Position is the time heard, moving on with the music.
        first = int(self.bus.properties(PLAYER)["Position"])
        time.sleep(1.0)
        second = int(self.bus.properties(PLAYER)["Position"])
        self.assertGreater(first, 0)
        self.assertLess(second, (time.monotonic() - player.started) * 1e6)
        self.assertGreater(second - first, 500_000, "Position did not follow the music")

        root = self.bus.properties(ROOT)
        self.assertEqual((root["Identity"], root["DesktopEntry"]), ("Hollowdisk", APP_ID))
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
        wait_until(lambda: self.shown_song(player, "after-next")[0] == 2, 20, what="lbl_song to show song 2")
        self.wait_recorded(monitor, asked, 5)
        song, scores = best_matching_song(monitor.from_onset(since=asked))
        self.assertEqual(song, 2, f"the sink did not carry song 2 after Next: {scores}")
        with open(changes) as f:
            told = f.read()
        self.assertIn('string "org.mpris.MediaPlayer2.Player"', told)
        self.assertIn('object path "/org/hollowdisk/track/2"', told, "no PropertiesChanged for song 2")

        self.playerctl("previous")
        wait_until(lambda: self.playerctl("metadata", "xesam:trackNumber") == "1", 20, what="song 1")
        asked = time.monotonic()
        self.playerctl("previous")  # from the first song to the last
        wait_until(lambda: self.shown_song(player, "after-previous-from-one")[0] == 10, 20,
                   what="lbl_song to show song 10")
        self.wait_recorded(monitor, asked, 5)
        song, scores = best_matching_song(monitor.from_onset(since=asked))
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
                viewable = w.get_attributes().map_state == X.IsViewable
            except Exception:
                continue
            if viewable and geo.width >= SKIN_SIZE[0] and geo.height >= SKIN_SIZE[1] and geo.width < 700:
                found.append(wid)
        return found

    def test_a_second_start_raises_the_running_player_and_ends_at_once(self):
        first, monitor = self.start_playing()
        main = self.desktop.main_window(first.pid)
        # The Info window goes over the main window, which the second start must bring back up.
        self.desktop.click(*center(LBL_INFO, origin=self.origin(first)))
        info = wait_until(lambda: self.desktop.visible(first.pid, "Info"), 30, what="the Info window")[0]
        wait_until(lambda: self.desktop.stacking().index(info["window"].id)
                   > self.desktop.stacking().index(main["window"].id), 5, what="Info above the main window")

        # Were it to open the sound output it would find none and halt with a message.
        empty = os.path.join(self.desktop.dir, "asound.conf")
        open(empty, "w").close()
        second = self.launch_on_bus(start=False, extra_env={"PULSE_SERVER": "unix:/nonexistent",
                                                            "ALSA_CONFIG_PATH": empty})
        watch = OpenWatch(second.folder)
        self.addCleanup(watch.close)
        second.start()
        code = second.wait(10)
        took = time.monotonic() - second.started
        self.assertEqual(code, 0)
        self.assertLess(took, 1.0 * SLOW, f"the second start took {took:.2f} s to end")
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
            self.assertLess(medians["silent bus"][i], medians["no bus"][i] + 3.0 * SLOW,
                            f"the silent bus held the {what}")


if __name__ == "__main__":
    unittest.main()
