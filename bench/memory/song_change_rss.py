#!/usr/bin/python3
"""What a song change costs in resident memory, phase by phase: one run on a private desktop.

Starts Hollowdisk, lets it play, then hovers the title labels and clicks titles as compare.py
does. Before each phase the peak (VmHWM) is reset to the present size (clear_refs), so each
phase's own rise above where it started shows; during a click /proc/PID/status is read every
millisecond, so a rise that lasts only a few milliseconds is seen too. After the clicks it prints
which mappings grew since playing began (resident KiB per mapped file, anonymous memory apart)
and the peak over the whole run.

    PYTHONPATH=tests bench/memory/song_change_rss.py [--program build/ui/Hollowdisk] [--wayland] [--runs 1]
                                                     [--pointer build/tests/e2e/pointer/virtual_pointer]

Nothing here asserts a figure.
"""

import argparse
import collections
import os
import statistics
import tempfile
import time

import player_run
from desk import wayland
from desk.heard import CLICK_SONGS, window_origin
from desk.hover import hover_labels
from desk.layout import TITLE_LABELS
from desk.pixels import center
from desk.player import Player
from desk.proc import mappings, reset_peak, status
from desk.waits import wait_until
from desk.x11 import XDesktop

KIB_PER_MIB = 1024.0


def per_file(pid):
    """Resident KiB of each mapped file; anonymous mappings summed by kind."""
    totals = collections.Counter()
    for name, _, rss in mappings(pid):
        totals[name] += rss
    return totals


def watch(pid, seconds):
    """Largest VmRSS seen over `seconds`, reading it every millisecond."""
    top = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        top = max(top, status(pid)["VmRSS"])
        time.sleep(0.001)
    return top


def one_run(program, wayland_desktop):
    artifacts = tempfile.mkdtemp(prefix="hd-song-change-")
    desktop = wayland.SwayDesktop(artifacts) if wayland_desktop else XDesktop(artifacts)
    player = None
    phases = []
    try:
        player = Player(desktop, artifacts, program=os.path.abspath(program)).start()
        pid = player.pid
        wait_until(lambda: desktop.main_window(pid), 30, what="the main window")
        time.sleep(3)
        start = status(pid)
        phases.append(("start-up and 3 s of playing", start["VmRSS"], start["VmHWM"], start["VmRSS"]))
        before = per_file(pid)
        origin = window_origin(desktop, pid)
        reset_peak(pid)
        rss0 = status(pid)["VmRSS"]
        hover_labels(desktop, origin)
        s = status(pid)
        phases.append(("hovering the labels", rss0, s["VmHWM"], s["VmRSS"]))
        for song in CLICK_SONGS:
            desktop.warp(*center(TITLE_LABELS[song - 1], origin=origin))
            time.sleep(0.25)
            reset_peak(pid)
            rss0 = status(pid)["VmRSS"]
            desktop.stamped_click()
            top = watch(pid, 1.2)
            s = status(pid)
            phases.append((f"click on title {song}", rss0, max(top, s["VmHWM"]), s["VmRSS"]))
        after = per_file(pid)
        return phases, before, after
    finally:
        player_run.close_run(player, desktop, artifacts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    player_run.add_program_arguments(parser)
    parser.add_argument("--wayland", action="store_true", help="a headless sway instead of Xvfb + openbox")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    wayland.POINTER = args.pointer
    rises = collections.defaultdict(list)
    for run in range(args.runs):
        phases, before, after = one_run(args.program, args.wayland)
        print(f"run {run + 1}: MiB            before   peak   after   rise")
        for name, rss0, top, rss1 in phases:
            print(f"  {name:28s} {rss0 / KIB_PER_MIB:6.1f} {top / KIB_PER_MIB:6.1f} {rss1 / KIB_PER_MIB:6.1f}"
                  f" {(top - rss0) / KIB_PER_MIB:+6.2f}")
            rises[name].append((top - rss0) / KIB_PER_MIB)
        print("  grown since playing began (KiB):")
        for name in sorted(set(before) | set(after), key=lambda n: before[n] - after[n]):
            if abs(after[name] - before[name]) >= 16:
                print(f"  {after[name] - before[name]:+8d}  {name}")
        print(f"  peak over the run {max(top for _, _, top, _ in phases) / KIB_PER_MIB:.1f} MiB")
    if args.runs > 1:
        print("median rise of each phase (MiB):")
        for name, values in rises.items():
            print(f"  {name:28s} {statistics.median(values):+6.2f}")


if __name__ == "__main__":
    main()
