#!/usr/bin/python3
"""A thousand title clicks in a row on the real program, on its own Xvfb + openbox + PulseAudio
null sink (scripts/services): prints how long they took, the program's resident memory before
and after, and what the sink carries at the end.

    PYTHONPATH=tests bench/soak/title_clicks.py [PROGRAM] [CLICKS]   (default build/ui/Hollowdisk, 1000)

Exits non-zero when the program died, the sound was stuck (silent, or not the song clicked last)
or its memory grew by 2 MiB or more.
"""

import os
import sys
import tempfile
import time

from desk.layout import TITLE_LABELS
from desk.pixels import center
from desk.player import Player
from desk.proc import status
from desk.project import SOURCE
from desk.sound import best_matching_song
from desk.waits import wait_until
from desk.x11 import XDesktop

ALLOWED_GROWTH_KIB = 2048


def resident_kib(pid):
    return status(pid).get("VmRSS", -1)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "ui", "Hollowdisk"))
    clicks = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    artifacts = tempfile.mkdtemp(prefix="hd-clicks-")
    desktop = XDesktop(artifacts)
    player = None
    try:
        monitor = desktop.record("title-clicks")
        player = Player(desktop, artifacts, program=program).start()
        main_window = wait_until(lambda: player.running() and desktop.main_window(player.pid), 30,
                                   what="the main window")
        origin = (main_window["x"], main_window["y"])
        targets = [center(t, origin=origin) for t in TITLE_LABELS]

        def click(n):
            x, y = targets[n % len(targets)]
            desktop.xdotool("mousemove", x, y, "click", "1")
            time.sleep(0.03)

        # One round first, so that every title has been drawn lit and every song loaded once.
        for n in range(len(targets)):
            click(n)
        time.sleep(1.0)
        before = resident_kib(player.pid)
        started = time.monotonic()
        for n in range(clicks):
            click(n)
            if not player.running():
                break
        took = time.monotonic() - started
        last = (clicks - 1) % len(targets) + 1
        settled = time.monotonic() + 1.0
        time.sleep(4.0)
        alive = player.running()
        after = resident_kib(player.pid) if alive else -1
        peak = monitor.peak(since=settled)
        song, _ = best_matching_song(monitor.samples(since=settled)) if peak > 0.02 else (None, None)

        growth = after - before
        print(f"clicks: {clicks} in {took:.1f} s ({clicks / took:.1f} a second)")
        print(f"program alive afterwards: {'yes' if alive else 'NO'}")
        print(f"resident memory: {before} KiB before, {after} KiB after, growth {growth} KiB "
              f"(bound {ALLOWED_GROWTH_KIB} KiB)")
        print(f"sound at the end: peak {peak:.3f}, heard song {song}, clicked last {last}")
        ok = alive and growth < ALLOWED_GROWTH_KIB and peak > 0.02 and song == last
        print("result: " + ("ok" if ok else "FAILED"))
        return 0 if ok else 1
    finally:
        if player:
            if player.running():
                desktop.close_window(desktop.main_window(player.pid))
                try:
                    player.proc.wait(20)
                except Exception:
                    pass
            player.close()
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
