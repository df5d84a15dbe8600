"""A stand-in for the desktop's inhibitors on a test's private session bus.

Run as its own process: python3 stand_in_portal.py BUS_ADDRESS LOG [portal|kde|gnome]. As the
portal (the default) it owns the portal's name, answers Inhibit with a request handle whose Close
ends the inhibition, and takes a program's app id through the host Registry; as kde or gnome it is
the desktop's own power management instead (org.freedesktop.PowerManagement.Inhibit, GNOME's
session manager), with cookies. Every call is written as one JSON line to LOG with the moment it
came (time.monotonic, the same clock as the test's).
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


class PowerManagement(dbus.service.Object):
    """KDE's org.freedesktop.PowerManagement.Inhibit."""

    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/PowerManagement/Inhibit")
        self.log = log
        self.cookies = 0

    @dbus.service.method("org.freedesktop.PowerManagement.Inhibit", in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.cookies += 1
        self.log.write("Inhibit", application=str(application), reason=str(reason), cookie=self.cookies, flags=4)
        return dbus.UInt32(self.cookies)

    @dbus.service.method("org.freedesktop.PowerManagement.Inhibit", in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.log.write("Close", cookie=int(cookie))


class GnomeSession(dbus.service.Object):
    """GNOME's org.gnome.SessionManager."""

    def __init__(self, bus, log):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.log = log
        self.cookies = 100

    @dbus.service.method("org.gnome.SessionManager", in_signature="susu", out_signature="u")
    def Inhibit(self, app_id, toplevel_xid, reason, flags):
        self.cookies += 1
        self.log.write("Inhibit", application=str(app_id), reason=str(reason), cookie=self.cookies, flags=int(flags))
        return dbus.UInt32(self.cookies)

    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="")
    def Uninhibit(self, cookie):
        self.log.write("Close", cookie=int(cookie))


SERVICES = {"portal": (NAME, Portal), "kde": ("org.freedesktop.PowerManagement", PowerManagement),
            "gnome": ("org.gnome.SessionManager", GnomeSession)}


def main():
    address, log_path = sys.argv[1:3]
    name, service = SERVICES[sys.argv[3] if len(sys.argv) > 3 else "portal"]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    log = Log(log_path)
    service(bus, log)
    bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    log.write("Ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
