#!/usr/bin/python3
"""The player next to openmpt123 on the three Wayland desktops: sway, GNOME Shell and KWin.

For each desktop (each started headless by scripts/services, with its own PulseAudio null sink)
every round plays the album's first song once with each program, one after the other, so load
changes on the machine touch all of them alike. Each run waits for the first audible sample on
the sink's monitor, lets the program settle, then reads over `--seconds` of playback: CPU per
second of audio (whole process, and the compositor's), and peak RSS (VmHWM) at the end. Prints
medians per desktop and each player's ratio to openmpt123.

    PYTHONPATH=tests bench/desktops/compositors.py [--program build/ui/Hollowdisk [--program other/Hollowdisk]]
                                                   [--desktops wayland,gnome,kde] [--runs 3] [--seconds 8]

Give --program more than once to set builds side by side (say, before and after a change).
Needs the packages of scripts/setup. Nothing here asserts a figure: the machine is shared and
figures move with its load.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from desk.heard import wait_first_sound
from desk.layout import TRACK_FILES
from desk.proc import status
from desk.project import ALBUM, SOURCE as ROOT
from desk.services import service_pid, stop_services
from desk.sidebyside import command_for, cpu_window, end_process, fmt, median, ratio, record, start_bare

# The desktops scripts/services starts, each with the file naming its compositor's pid.
DESKTOPS = {"wayland": ("sway", "sway"), "gnome": ("GNOME Shell", "gnome-shell"), "kde": ("KWin", "kwin")}
FIRST_SOUND_S = 30  # a shell compositing in software on a busy machine is slow to show a window
SETTLE_S = 1.5  # start-up and the song's load are not part of playback's cost


def start_desktop(state, desktop):
    """A private desktop and sound server; answers the programs' environment and the
    compositor's pid."""
    env = start_bare(state, desktop)
    return env, service_pid(state, DESKTOPS[desktop][1])


def run_once(kind, program, module, env, compositor_pid, seconds, state):
    """CPU ms per second of audio (the process's, the compositor's) and peak RSS of one run."""
    rec = record(env, state)
    time.sleep(0.5)  # the monitor's first block
    cmd, cwd = command_for(kind, program, module)
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        heard = wait_first_sound(rec, t0, FIRST_SOUND_S, proc)
        if heard is None:
            return {"first_sound_ms": None}
        time.sleep(SETTLE_S)
        per_thread, compositor_ms = cpu_window(proc.pid, compositor_pid, seconds, [])
        return {
            "first_sound_ms": (heard - t0) * 1000,
            "process_ms": sum(cpu for cpu, _ in per_thread.values()),
            "compositor_ms": compositor_ms,
            "peak_rss_mb": status(proc.pid)["VmHWM"] / 1024,
        }
    finally:
        end_process(proc)
        rec.stop()


ROWS = [
    ("CPU per s of audio, whole process (ms/s)", "process_ms"),
    ("compositor CPU while playing (ms/s)", "compositor_ms"),
    ("peak RSS (MB)", "peak_rss_mb"),
    ("launch -> first audible sample (ms)", "first_sound_ms"),
]


def report(table, names, runs, seconds):
    print(f"\nmedians of {runs} runs each, {seconds} s of playback per run, runs interleaved")
    for i, name in enumerate(names):
        print(f"  [{i + 1}] {name}")
    players = len(names) - 1
    header = f"{'desktop':12s}{'measure':44s}" + "".join(f"{'[' + str(i + 1) + ']':>10s}" for i in range(len(names)))
    header += "".join(f"{'[' + str(i + 1) + ']/[' + str(len(names)) + ']':>10s}" for i in range(players))
    print("\n" + header)
    for desktop, results in table.items():
        label = DESKTOPS[desktop][0]
        for title, key in ROWS:
            values = [median([r.get(key) for r in results[n]]) for n in names]
            line = f"{label:12s}{title:44s}" + "".join(f"{fmt(v):>10s}" for v in values)
            line += "".join(f"{ratio(v, values[-1]):>10s}" for v in values[:-1])
            print(line)
            label = ""
        missing = {n: sum(r.get("process_ms") is None for r in results[n]) for n in names}
        for n, count in missing.items():
            if count:
                print(f"{'':12s}({n}: {count} of {runs} runs never sounded)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append",
                        help="a player build; give it more than once to compare builds (default build/ui/Hollowdisk)")
    parser.add_argument("--desktops", default="wayland,gnome,kde",
                        help="comma-separated, of: " + ", ".join(DESKTOPS))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8.0)
    args = parser.parse_args()
    desktops = args.desktops.split(",")
    for desktop in desktops:
        if desktop not in DESKTOPS:
            sys.exit(f"compositors: {desktop!r} is none of {', '.join(DESKTOPS)}")
    programs = [os.path.abspath(p) for p in args.program or [os.path.join(ROOT, "build", "ui", "Hollowdisk")]]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit(f"compositors: no player at {program} (build the Hollowdisk target)")
    if shutil.which("openmpt123") is None:
        sys.exit("compositors: no openmpt123 (scripts/setup installs it)")

    module = os.path.join(ALBUM, TRACK_FILES[0])
    contenders = [("player", p, p) for p in programs] + [("openmpt123", None, "openmpt123")]
    names = [name for _, _, name in contenders]
    table = {}
    for desktop in desktops:
        state = tempfile.mkdtemp(prefix=f"hollow-{desktop}-")
        try:
            env, compositor_pid = start_desktop(state, desktop)
            results = table[desktop] = {name: [] for name in names}
            for i in range(args.runs):
                for kind, program, name in contenders:
                    r = run_once(kind, program, module, env, compositor_pid, args.seconds, state)
                    results[name].append(r)
                    print(f"{desktop} run {i + 1} {name}: " + ", ".join(
                        f"{k} {v:.1f}" for k, v in r.items() if v is not None), flush=True)
                    time.sleep(0.5)
        finally:
            stop_services(state)
            shutil.rmtree(state, ignore_errors=True)
    report(table, names, args.runs, args.seconds)


if __name__ == "__main__":
    main()
