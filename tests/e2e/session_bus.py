"""A private D-Bus session bus for one test, and what the desktop's media tools see on it.

The bus only ever reaches the program under test and the tools the test runs: the developer's own
session bus is never used. It offers no activatable services, so nothing starts behind a test's
back.
"""

import os
import subprocess

import dbus

SERVICE = "org.mpris.MediaPlayer2.hollowdisk"
OBJECT = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateSessionBus:
    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        config = os.path.join(folder, "session.conf")
        with open(config, "w") as f:
            f.write(_CONFIG.format(folder=folder))
        self.proc = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            self.close()
            raise AssertionError("dbus-daemon did not start")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}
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
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
