#!/usr/bin/python3
"""Peak memory (VmHWM) of Hollowdisk on X11 and on a native Wayland compositor, side by side.

Each run starts the program on a private desktop of its own (scripts/services), lets it play,
opens and closes Info and Cover from the skin as a user would, plays on, and reads the process's peak
resident size before closing it. The Wayland runs come twice: as the program runs (the
compositor draws the window frames) and with Qt's own frames forced on, as on a compositor
that draws none, which loads Qt's EGL buffer integration.

    PYTHONPATH=tests bench/memory/peak_rss.py [--program build/ui/Hollowdisk] [--runs 3] [--seconds 6]
                                              [--pointer build/tests/e2e/pointer/virtual_pointer]

Prints the median and the largest peak of each case in MiB, and each case's ratio to X11.
"""

import argparse
import os
import statistics
import tempfile
import time

import player_run
from desk import wayland
from desk.layout import LBL_COVER, LBL_INFO
from desk.pixels import center, load_mask, skin_point
from desk.player import Player
from desk.proc import peak_rss_mib
from desk.waits import wait_until
from desk.x11 import XDesktop

CASES = [
    ("X11 (xcb)", "x11", {}),
    ("Wayland", "wayland", {}),
    ("Wayland, Qt's own frames", "wayland", {"QT_WAYLAND_DISABLE_WINDOWDECORATION": "0"}),
]


def one_run(program, display, env, seconds):
    artifacts = tempfile.mkdtemp(prefix="hd-rss-")
    desktop = wayland.SwayDesktop(artifacts) if display == "wayland" else XDesktop(artifacts)
    player = None
    try:
        player = Player(desktop, artifacts, program=program, extra_env=env).start()
        win = wait_until(lambda: desktop.main_window(player.pid), 30, what="the main window")
        origin = (win["x"], win["y"])
        time.sleep(seconds / 2)
        skin = skin_point(load_mask())
        for label, name in ((LBL_INFO, "Info"), (LBL_COVER, "Cover")):
            target = center(label, origin=origin)
            desktop.glide([(origin[0] + skin[0], origin[1] + skin[1]), target])
            desktop.click(*target)
            shown = wait_until(lambda: desktop.visible(player.pid, name), 10, what=f"the {name} window")[0]
            time.sleep(0.5)
            desktop.close_window(shown)  # it may lie over the next label
            wait_until(lambda: not desktop.visible(player.pid, name), 10, what=f"{name} to close")
        time.sleep(seconds / 2)
        return peak_rss_mib(player.pid)
    finally:
        player_run.close_run(player, desktop, artifacts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    player_run.add_program_arguments(parser)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=6)
    args = parser.parse_args()
    wayland.POINTER = args.pointer
    peaks = {name: [] for name, _, _ in CASES}
    for _ in range(args.runs):  # the cases interleaved, so that the machine's load falls on all alike
        for name, display, env in CASES:
            peaks[name].append(one_run(os.path.abspath(args.program), display, env, args.seconds))
    base = statistics.median(peaks[CASES[0][0]])
    print(f"peak RSS over {args.runs} runs of {args.seconds:g} s (Info and Cover opened and closed halfway)")
    for name, _, _ in CASES:
        median = statistics.median(peaks[name])
        print(f"  {name:28s} median {median:6.1f} MiB  max {max(peaks[name]):6.1f} MiB  "
              f"x{median / base:.2f} of X11")


if __name__ == "__main__":
    main()
