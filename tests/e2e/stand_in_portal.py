"""A stand-in for the desktop portal's Inhibit interface on a test's private session bus.

Run as its own process: python3 stand_in_portal.py BUS_ADDRESS LOG. It owns the portal's name,
answers Inhibit with a request handle whose Close ends the inhibition, takes a program's app id
through the host Registry, and writes every call as one JSON line to LOG with the moment it came
(time.monotonic, the same clock as the test's).
"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"


class Log:
    def __init__(self, path):
        self.out = open(path, "a", buffering=1)

    def write(self, call, **fields):
        self.out.write(json.dumps(dict(call=call, at=time.monotonic(), **fields)) + "\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, log):
        super().__init__(bus, path)
        self.log = log
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        self.log.write("Close", handle=self.path)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PATH)
        self.bus = bus
        self.log = log

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}", out_signature="o",
                         sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        token = str(options.get("handle_token", "t"))
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        Request(self.bus, handle, self.log)
        self.log.write("Inhibit", window=str(window), flags=int(flags), reason=str(options.get("reason", "")),
                       handle=handle, sender=str(sender))
        return dbus.ObjectPath(handle)

    @dbus.service.method("org.freedesktop.host.portal.Registry", in_signature="sa{sv}", out_signature="",
                         sender_keyword="sender")
    def Register(self, app_id, options, sender=None):
        self.log.write("Register", app_id=str(app_id), sender=str(sender))


def main():
    address, log_path = sys.argv[1:3]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    log = Log(log_path)
    Portal(bus, log)
    bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    log.write("Ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
