#!/usr/bin/python3
"""Unbroken sound under load: Hollowdisk beside openmpt123, playing song 1 into one private null sink.

Each round runs every program once per load and stall, interleaved, so that the machine's own load
touches all of them alike. A load is busy loops beside the player (none, one or two per core); a
stall holds the whole process still (SIGSTOP, then SIGCONT) for that long every 2 s, as a busy or
throttled machine, a virtual machine's stolen time or a page-in does. For each program, load and
stall it prints the runs of digital silence longer than 5 ms in the monitor's recording of the
span played (song 1 has none of its own there), their total length, the process's CPU per second
of audio, the wake-ups per second of its output thread (openmpt123: the whole process), and, for
the players, click on a title -> new song heard.

    bench/sound/stalls.py [--program build/ui/Hollowdisk [--program other/Hollowdisk]]
                          [--rounds 2] [--seconds 16] [--stalls 0,40,120,250,400]
                          [--loads 0,1] [--clicks]

Needs what bench/compare/compare.py needs. Nothing here asserts a figure.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bench", "compare"))
import compare  # noqa: E402  (recording, threads, pointer, services, click -> heard)

RATE = compare.RATE
GAP_FRAMES = RATE * 5 // 1000
STALL_EVERY_S = 2.0


def silent_runs(samples):
    """Runs of digital silence longer than 5 ms: their count and total length in ms."""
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


def busy_loops(count):
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def output_wakeups(kind, pid, before, after, span):
    """Wake-ups per second of the output thread (the player's), or of the whole process."""
    total = 0
    for tid, (name, _, sleeps) in after.items():
        if kind == "player" and compare.thread_role(pid, tid, name, kind) != "audio thread":
            continue
        total += sleeps - before.get(tid, (name, 0, 0))[2]
    return total / span


def run_once(kind, program, module, env, seconds, stall_ms, renders, clicks):
    result = {}
    rec = compare.Recorder(env)
    time.sleep(0.5)  # the monitor's first block
    cmd, cwd = compare.command_for(kind, program, module)
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop = threading.Event()
    try:
        heard = None
        while heard is None and time.monotonic() < t0 + 10:
            time.sleep(0.05)
            samples, offset = rec.samples()
            if offset is not None:
                heard = compare.first_audible_after(samples, offset, t0)
        if heard is None:
            return None
        time.sleep(1.0)
        staller = None
        if stall_ms > 0:
            staller = threading.Thread(target=hold_still, args=(proc.pid, stall_ms, stop), daemon=True)
            staller.start()
        begin = time.monotonic()
        before = compare.read_threads(proc.pid)
        time.sleep(seconds)
        after = compare.read_threads(proc.pid)
        end = time.monotonic()
        stop.set()
        if staller:
            staller.join()
        span = end - begin
        result["cpu_ms"] = (sum(c for _, c, _ in after.values()) -
                            sum(c for _, c, _ in before.values())) / 1e6 / span
        result["wakeups"] = output_wakeups(kind, proc.pid, before, after, span)
        time.sleep(1.0)  # what was queued at the end reaches the monitor
        samples, offset = rec.samples()
        first = int((begin - offset) * RATE)
        last = int((end - offset) * RATE)
        result["gaps"], result["gap_ms"] = silent_runs(samples[first:last])
        if kind == "player" and clicks:
            pointer = compare.Pointer(env["DISPLAY"])
            result["changes_ms"] = compare.click_changes(pointer, rec, renders)
            pointer.close()
    finally:
        stop.set()
        compare.end_process(proc)
        rec.stop()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append",
                        help="a player build; more than once to compare builds (default build/ui/Hollowdisk)")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=16.0)
    parser.add_argument("--stalls", default="0,40,120,250,400", help="ms the process is held every 2 s")
    parser.add_argument("--loads", default="0,1", help="busy loops per core beside the players")
    parser.add_argument("--clicks", action="store_true",
                        help="click titles after each player's unstalled run (click -> new song heard)")
    args = parser.parse_args()
    programs = args.program or [os.path.join(ROOT, "build", "ui", "Hollowdisk")]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit(f"stalls: no player at {program}")
    stalls = [int(s) for s in args.stalls.split(",")]
    loads = [int(s) for s in args.loads.split(",")]
    cores = os.cpu_count() or 1

    state = tempfile.mkdtemp(prefix="hollow-stalls-")
    try:
        env, _ = compare.start_services(state, False)
        module = os.path.join(ROOT, "album", compare.harness.TRACK_FILES[0])
        renders = {}
        if args.clicks:
            for song in set(compare.CLICK_SONGS):
                renders[song] = compare.render_start(
                    os.path.join(ROOT, "album", compare.harness.TRACK_FILES[song - 1]), state)
        contenders = [("player", p, p) for p in programs] + [("openmpt123", None, "openmpt123")]
        results = {}
        for i in range(args.rounds):
            for load in loads:
                loops = busy_loops(load * cores)
                try:
                    for stall in stalls:
                        for kind, program, name in contenders:
                            r = run_once(kind, program, module, env, args.seconds, stall, renders,
                                         args.clicks and stall == 0)
                            results.setdefault((name, load, stall), []).append(r)
                            print(f"round {i + 1} {name} load {load}/core stall {stall} ms: {r}", flush=True)
                finally:
                    for loop in loops:
                        compare.end_process(loop)
        print(f"\n{args.rounds} rounds of {args.seconds} s each, interleaved; silent runs > 5 ms"
              f" (count, total ms) summed over the rounds; CPU and wake-ups medians")
        for i, (_, _, name) in enumerate(contenders):
            print(f"  [{i + 1}] {name}")
        print(f"\n{'program':8s}{'loops/core':>11s}{'stall ms':>9s}{'gaps':>6s}{'gap ms':>9s}"
              f"{'CPU ms/s':>10s}{'wake/s':>8s}{'click->heard ms':>17s}")
        for load in loads:
            for stall in stalls:
                for i, (_, _, name) in enumerate(contenders):
                    runs = [r for r in results.get((name, load, stall), []) if r]
                    if not runs:
                        print(f"[{i + 1}]{'':5s}{load:>11d}{stall:>9d}   no sound")
                        continue
                    changes = [c for r in runs for c in r.get("changes_ms", [])]
                    click = f"{statistics.median(changes):.1f} ({len(changes)})" if changes else ""
                    print(f"[{i + 1}]{'':5s}{load:>11d}{stall:>9d}{sum(r['gaps'] for r in runs):>6d}"
                          f"{sum(r['gap_ms'] for r in runs):>9.0f}"
                          f"{statistics.median(r['cpu_ms'] for r in runs):>10.1f}"
                          f"{statistics.median(r['wakeups'] for r in runs):>8.1f}{click:>17s}")
    finally:
        compare.stop_services(state)


if __name__ == "__main__":
    main()
