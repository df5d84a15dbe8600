#!/usr/bin/python3
"""Where Hollowdisk's resident memory is, and when it comes: one run on a private desktop.

Samples /proc/PID/smaps_rollup from launch (every 5 ms for the first 1.5 s, then every 100 ms)
and prints each step of 0.25 MiB or more: resident, anonymous and file-backed MiB, the peak so
far (VmHWM) and the thread count. At the end it prints the resident KiB of each mapped file
(shared libraries, fonts, font caches; private anonymous pages first), the largest anonymous
mappings, and which shared libraries are in the process.

    PYTHONPATH=tests bench/memory/rss_breakdown.py [--program build/ui/Hollowdisk] [--seconds 5] [--wayland]
                                                   [--pointer build/tests/e2e/pointer/virtual_pointer]

Two programs are best compared side by side, e.g. with `diff` of two runs' per-file lists.
"""

import argparse
import collections
import os
import tempfile
import time

import player_run
from desk import proc, wayland
from desk.player import Player
from desk.x11 import XDesktop

KIB_PER_MIB = 1024.0


def rollup(pid):
    """Rss, Anonymous (KiB) from smaps_rollup, VmHWM and Threads from status."""
    values = {k: v for k, v in proc.smaps_rollup(pid).items() if k in ("Rss", "Anonymous")}
    values.update((k, v) for k, v in proc.status(pid).items() if k in ("VmHWM", "Threads"))
    return values


def timeline(pid, seconds):
    start = time.monotonic()
    last = None
    while time.monotonic() - start < seconds:
        try:
            v = rollup(pid)
        except (FileNotFoundError, ProcessLookupError):
            return
        elapsed = time.monotonic() - start
        step = (v.get("Rss", 0) // 256, v.get("Threads"))
        if step != last:
            last = step
            rss, anon = v.get("Rss", 0), v.get("Anonymous", 0)
            print(f"{elapsed * 1000:7.0f} ms  rss {rss / KIB_PER_MIB:5.1f}  anon {anon / KIB_PER_MIB:5.1f}  "
                  f"file {(rss - anon) / KIB_PER_MIB:5.1f}  peak {v.get('VmHWM', 0) / KIB_PER_MIB:5.1f} MiB  "
                  f"threads {v.get('Threads')}")
        time.sleep(0.005 if elapsed < 1.5 else 0.1)


def breakdown(pid):
    rows = proc.mappings(pid)
    per_file = collections.Counter()
    for name, _, rss in rows:
        per_file[name] += rss
    print("\nresident KiB per mapped file")
    for name, rss in per_file.most_common():
        if rss:
            print(f"{rss:8d}  {name}")
    print("\nlargest anonymous mappings (KiB)")
    anon = sorted((r for r in rows if r[0] in ("[anon]", "[heap]", "[stack]")), key=lambda r: -r[2])
    for name, perms, rss in anon[:10]:
        print(f"{rss:8d}  {name} {perms}")
    libraries = sorted({os.path.basename(n) for n, _, _ in rows if ".so" in n})
    print(f"\n{len(libraries)} shared libraries: " + " ".join(libraries))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    player_run.add_program_arguments(parser)
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--wayland", action="store_true", help="a headless sway instead of Xvfb + openbox")
    args = parser.parse_args()
    wayland.POINTER = args.pointer
    artifacts = tempfile.mkdtemp(prefix="hd-rss-breakdown-")
    desktop = wayland.SwayDesktop(artifacts) if args.wayland else XDesktop(artifacts)
    player = None
    try:
        player = Player(desktop, artifacts, program=os.path.abspath(args.program)).start()
        timeline(player.pid, args.seconds)
        breakdown(player.pid)
    finally:
        player_run.close_run(player, desktop, artifacts)


if __name__ == "__main__":
    main()
