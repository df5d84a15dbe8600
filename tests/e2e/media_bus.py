"""What the desktop's media tools see of the player on a test's private session bus.

The bus is the one scripts/services starts with SERVICES_DBUS=1 (E2ETestCase.DBUS): it only ever
reaches the program under test and the tools the test runs, never the developer's own session
bus, and offers no activatable services, so nothing starts behind a test's back.
"""

import subprocess

import dbus

SERVICE = "org.mpris.MediaPlayer2.hollowdisk"
OBJECT = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"


class MediaPlayerBus:
    def __init__(self, address):
        self.address = address
        self._connection = None
        self._monitors = []

    def connection(self):
        if self._connection is None:
            self._connection = dbus.bus.BusConnection(self.address)
        return self._connection

    def player_object(self):
        return self.connection().get_object(SERVICE, OBJECT, introspect=False)

    def properties(self, interface):
        return self.player_object().GetAll(interface, dbus_interface="org.freedesktop.DBus.Properties")

    def call(self, interface, method, timeout=10):
        return self.player_object().get_dbus_method(method, interface)(timeout=timeout)

    def has_player(self):
        return bool(self.connection().name_has_owner(SERVICE))

    def monitor(self, path):
        """Writes every PropertiesChanged signal on the bus to path, as dbus-monitor prints it."""
        out = open(path, "w")
        proc = subprocess.Popen(["dbus-monitor", "--address", self.address,
                                 "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'"],
                                stdout=out, stderr=subprocess.DEVNULL)
        self._monitors.append((proc, out))
        return path

    def close(self):
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        for proc, out in self._monitors:
            proc.terminate()
            proc.wait(5)
            out.close()
        self._monitors = []
