"""Asks the player one small media-controls question after another and prints, per answer, when
it was asked (CLOCK_MONOTONIC seconds) and how long the answer took. The window thread answers
these questions, so a long answer is a window thread that was busy. A process of its own, so
that nothing the test itself does (screenshots, image maths) holds it up.

    python3 answer_probe.py BUS_ADDRESS      (until SIGTERM)
"""

import signal
import sys
import time

import dbus

from media_bus import OBJECT, PLAYER, SERVICE


def main(address):
    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    bus = dbus.bus.BusConnection(address)
    while running[0]:
        asked = time.monotonic()
        try:
            bus.call_blocking(SERVICE, OBJECT, "org.freedesktop.DBus.Properties", "Get", "ss",
                              (PLAYER, "PlaybackStatus"), timeout=30)
        except dbus.DBusException:
            time.sleep(0.02)  # not on the bus (yet, or any more)
            continue
        print(f"{asked:.6f} {time.monotonic() - asked:.6f}", flush=True)
        time.sleep(0.02)
    bus.close()


if __name__ == "__main__":
    main(sys.argv[1])
