#!/usr/bin/python3
"""Unbroken sound under load: Hollowdisk beside openmpt123 and Audacious, playing song 1 into one
private null sink.

Each round runs every program once per load and stall, interleaved, so that the machine's own load
touches all of them alike. A load runs beside the player: "idle", busy loops ("1" or "2" per core)
or "build" (this tree built from scratch by ninja at twice the core count, no compiler cache). A
stall holds the whole process still (SIGSTOP, then SIGCONT) for that long every 2 s, as a busy or
throttled machine, a virtual machine's stolen time or a page-in does; stalls run on the idle
machine. For each program, load and stall it prints the runs of digital silence longer than 5 ms
in the monitor's recording of the span played (song 1 has none of its own there), their total
length, the stream's underflows as PulseAudio logs them, the process's CPU per second of audio,
the wake-ups per second of its output thread (openmpt123 and Audacious: the whole process), and
click on a title (Audacious: a skip) -> new song heard.

    PYTHONPATH=tests bench/sound/stalls.py [--program build/ui/Hollowdisk [--program other/Hollowdisk]]
                                           [--rounds 2] [--seconds 30] [--stalls 40,120,250,400]
                                           [--loads idle,1,2,build] [--no-audacious] [--no-clicks]

Needs what bench/compare/compare.py needs, and for Audacious Debian's `audacious` and
`audacious-plugins` (a bench-only need: apt-get install them by hand). Nothing here asserts a figure.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

import peers  # Audacious, loads, underflows
from desk.heard import CLICK_SONGS, click_changes, render_start, wait_first_sound, window_origin
from desk.layout import RATE, TRACK_FILES
from desk.proc import thread_times
from desk.project import ALBUM, SOURCE as ROOT
from desk.sidebyside import command_for, end_process, open_desktop, record, thread_role

GAP_FRAMES = RATE * 5 // 1000
STALL_EVERY_S = 2.0


def silent_runs(samples):
    """Runs of digital silence longer than 5 ms anywhere in the span, its edges too (a span with no
    sound at all is one run): their count and total length in ms."""
    silent = np.all(samples == 0, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate(([0], silent, [0])))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    lengths = ends - starts
    long_runs = lengths[lengths > GAP_FRAMES]
    return len(long_runs), float(long_runs.sum()) * 1000 / RATE


def hold_still(pid, stall_ms, stop):
    """SIGSTOP for `stall_ms`, then SIGCONT, every STALL_EVERY_S until `stop` is set."""
    while not stop.wait(STALL_EVERY_S):
        try:
            os.kill(pid, signal.SIGSTOP)
            time.sleep(stall_ms / 1000)
        finally:
            os.kill(pid, signal.SIGCONT)


def output_wakeups(kind, pid, before, after, span):
    """Wake-ups per second of the output thread (the player's), or of the whole process."""
    total = 0
    for tid, (name, _, sleeps) in after.items():
        if kind == "player" and thread_role(pid, tid, name, kind) != "audio thread":
            continue
        total += sleeps - before.get(tid, (name, 0, 0))[2]
    return total / span


def run_once(kind, program, module, desktop, env, seconds, stall_ms, renders, clicks, audacious, underflows,
             state):
    result = {}
    rec = record(env, state)
    time.sleep(0.5)  # the monitor's first block
    if kind == "audacious":
        cmd, cwd, env = audacious.command(), None, audacious.env
    else:
        cmd, cwd = command_for(kind, program, module)
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop = threading.Event()
    try:
        heard = wait_first_sound(rec, t0, 10)
        if heard is None:
            return None
        time.sleep(1.0)
        staller = None
        if stall_ms > 0:
            staller = threading.Thread(target=hold_still, args=(proc.pid, stall_ms, stop), daemon=True)
            staller.start()
        begin = time.monotonic()
        before = thread_times(proc.pid)
        time.sleep(seconds)
        after = thread_times(proc.pid)
        end = time.monotonic()
        stop.set()
        if staller:
            staller.join()
        span = end - begin
        result["cpu_ms"] = (sum(c for _, c, _ in after.values()) -
                            sum(c for _, c, _ in before.values())) / 1e6 / span
        result["wakeups"] = output_wakeups(kind, proc.pid, before, after, span)
        time.sleep(1.0)  # what was queued at the end reaches the monitor
        samples, offset = rec.frames_and_start()
        first = int((begin - offset) * RATE)
        last = int((end - offset) * RATE)
        result["gaps"], result["gap_ms"] = silent_runs(samples[first:last])
        result["underflows"], _ = underflows.between(begin, end)
        if kind == "player" and clicks:
            result["changes_ms"] = click_changes(desktop, window_origin(desktop, proc.pid), rec, renders)
        elif kind == "audacious" and clicks:
            result["changes_ms"] = audacious.skip_changes(rec, renders)
    finally:
        stop.set()
        end_process(proc)
        rec.stop()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append",
                        help="a player build; more than once to compare builds (default build/ui/Hollowdisk)")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=30.0, help="seconds of play measured per run")
    parser.add_argument("--stalls", default="40,120,250,400", help="ms the process is held every 2 s (idle machine)")
    parser.add_argument("--loads", default="idle,1,2,build",
                        help="beside the players: idle, busy loops per core (1, 2), build")
    parser.add_argument("--no-audacious", action="store_true", help="leave Audacious out")
    parser.add_argument("--no-clicks", action="store_true",
                        help="no click (skip) -> new song heard after the unstalled runs")
    args = parser.parse_args()
    programs = args.program or [os.path.join(ROOT, "build", "ui", "Hollowdisk")]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit(f"stalls: no player at {program}")
    stalls = [int(s) for s in args.stalls.split(",") if s and int(s) > 0]
    loads = [s for s in args.loads.split(",") if s]
    for load in loads:
        if load not in ("idle", "build") and not load.isdigit():
            sys.exit(f"stalls: no load called {load}")
    # Loads first, with the unstalled runs; then the stalls, on the idle machine.
    cells = [(load, 0) for load in loads] + [("idle", stall) for stall in stalls]
    clicks = not args.no_clicks

    state = tempfile.mkdtemp(prefix="hollow-stalls-")
    desktop = underflows = None
    try:
        # audtool and the player's remote control need a session bus
        desktop, env, _ = open_desktop(state, False, dbus=True)
        underflows = peers.Underflows(desktop.dir, env)
        module = os.path.join(ALBUM, TRACK_FILES[0])
        renders = {}
        if clicks:
            for song in set(CLICK_SONGS):
                renders[song] = render_start(os.path.join(ALBUM, TRACK_FILES[song - 1]), state)
        contenders = [("player", p, p) for p in programs] + [("openmpt123", None, "openmpt123")]
        audacious = None
        if not args.no_audacious:
            audacious = peers.Audacious(state, env)
            contenders.append(("audacious", None, "audacious"))
        results = {}
        # Other work on the machine weighs on every row, "idle" too: say how much there was.
        print(f"load average before: {os.getloadavg()[1]:.1f} over 5 min, {os.cpu_count()} cores", flush=True)
        for i in range(args.rounds):
            for load, stall in cells:
                with peers.Load(load, state):
                    for kind, program, name in contenders:
                        r = run_once(kind, program, module, desktop, env, args.seconds, stall, renders,
                                     clicks and stall == 0, audacious, underflows, state)
                        results.setdefault((name, load, stall), []).append(r)
                        print(f"round {i + 1} {name} load {load} stall {stall} ms: {r}", flush=True)
        print(f"load average after: {os.getloadavg()[1]:.1f} over 5 min", flush=True)
        report(results, contenders, cells, args)
    finally:
        if underflows:
            underflows.close()
        if desktop:
            desktop.close()
        shutil.rmtree(state, ignore_errors=True)


def report(results, contenders, cells, args):
    print(f"\n{args.rounds} rounds of {args.seconds:.0f} s each, interleaved; silent runs > 5 ms (count,"
          " total ms) and underflows summed over the rounds; CPU and wake-ups medians; click (skip)"
          " -> heard median (count located)")
    for i, (_, _, name) in enumerate(contenders):
        print(f"  [{i + 1}] {name}")
    print(f"\n{'program':8s}{'load':>16s}{'stall ms':>9s}{'gaps':>6s}{'gap ms':>9s}{'underflows':>11s}"
          f"{'CPU ms/s':>10s}{'wake/s':>8s}{'change->heard ms':>18s}")
    for load, stall in cells:
        for i, (_, _, name) in enumerate(contenders):
            runs = [r for r in results.get((name, load, stall), []) if r]
            title = peers.load_title(load)
            if not runs:
                print(f"[{i + 1}]{'':5s}{title:>16s}{stall:>9d}   no sound")
                continue
            changes = [c for r in runs for c in r.get("changes_ms", [])]
            change = f"{statistics.median(changes):.1f} ({len(changes)})" if changes else ""
            print(f"[{i + 1}]{'':5s}{title:>16s}{stall:>9d}{sum(r['gaps'] for r in runs):>6d}"
                  f"{sum(r['gap_ms'] for r in runs):>9.0f}{sum(r['underflows'] for r in runs):>11d}"
                  f"{statistics.median(r['cpu_ms'] for r in runs):>10.1f}"
                  f"{statistics.median(r['wakeups'] for r in runs):>8.1f}{change:>18s}")


if __name__ == "__main__":
    main()
