#!/usr/bin/python3
"""Hollowdisk next to openmpt123, in one run, on the same module and the same private null sink.

For each program and run: launch -> first audible sample (from a timestamped recording of the
sink's monitor), CPU per second of audio (whole process, each thread, and the X server's share),
wake-ups per second of each thread, peak RSS and the RSS swing while the pointer hovers the
skin's labels, and, for the player, click on a title -> the new song heard (an XTest click with a
monotonic timestamp; the new song is found in the recording by correlating it with an offline
render). Prints medians over the runs and the player's ratios to openmpt123, and where the song's
own first audible sample lies in an offline render (every program's first sound includes that span).

On X11 each round also runs a minimal client that changes one pixel every 30 ms tick
(bench/xserver, target bench_tick_floor_client; --floor-client names it) and prints what the X
server spends on it: the floor for any program that shows new values on every tick.

    PYTHONPATH=tests bench/compare/compare.py [--program build/ui/Hollowdisk [--program other/Hollowdisk]]
                                              [--runs 3] [--seconds 8] [--first-sound-only] [--wayland [--pointer PATH]]
                                              [--floor-client PATH]

With --wayland the desktop is a headless sway (no Xwayland) instead of Xvfb + openbox: the player
runs on Qt's wayland platform, the display server's CPU is sway's, and the pointer is the virtual
pointer the end-to-end tests use (build the virtual_pointer target; --pointer names it).

Needs the packages of scripts/setup (openmpt123, Xvfb, openbox, PulseAudio, python3-xlib, numpy).
Nothing here asserts a figure: the machine is shared and figures move with its load.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from desk import wayland
from desk.heard import CLICK_SONGS, click_changes, song_lead_in_ms, render_start, wait_first_sound, window_origin
from desk.hover import hover_labels
from desk.layout import TRACK_FILES
from desk.proc import reset_peak, status
from desk.project import SOURCE as ROOT
from desk.sidebyside import command_for, cpu_window, end_process, fmt, median, open_desktop, ratio, record, thread_role


# ---------------------------------------------------------------------------------------------
# One run of one program


def run_once(kind, program, module, desktop, env, xvfb_pid, seconds, renders, state, only_start=False):
    result = {}
    rec = record(env, state)
    time.sleep(0.5)  # the monitor's first block
    rss = []
    cmd, cwd = command_for(kind, program, module)
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        heard = wait_first_sound(rec, t0, 10)
        result["first_sound_ms"] = (heard - t0) * 1000 if heard else None
        if only_start:
            result["threads"] = {}
            return result
        time.sleep(1.0)
        per_thread, result["xserver_ms"] = cpu_window(proc.pid, xvfb_pid, seconds, rss)
        result["threads"] = {}
        for (tid, name), (cpu, wake) in per_thread.items():
            role = thread_role(proc.pid, tid, name, kind)
            c, w = result["threads"].get(role, (0.0, 0.0))
            result["threads"][role] = (c + cpu, w + wake)
        result["process_ms"] = sum(c for c, _ in result["threads"].values())
        result["rss_swing_play_mb"] = (max(rss) - min(rss)) / 1024
        if kind == "player":
            origin = window_origin(desktop, proc.pid)
            result["peak_rss_play_mb"] = status(proc.pid)["VmHWM"] / 1024
            # Peak RSS starts again from the present RSS, so the hover's own peak shows.
            reset_peak(proc.pid)
            before_hover = status(proc.pid)["VmRSS"]
            hover_labels(desktop, origin)
            result["rss_rise_hover_mb"] = (status(proc.pid)["VmHWM"] - before_hover) / 1024
            result["changes_ms"] = click_changes(desktop, origin, rec, renders)
        result["peak_rss_mb"] = max(result.get("peak_rss_play_mb", 0), status(proc.pid)["VmHWM"] / 1024)
    finally:
        end_process(proc)
        rec.stop()
    return result


def run_floor(client, env, xvfb_pid, seconds):
    """The X server's CPU (ms/s) while the minimal client ticks."""
    proc = subprocess.Popen([client], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        per_thread, xserver_ms = cpu_window(proc.pid, xvfb_pid, seconds, [])
    finally:
        end_process(proc)
    return {"xserver_ms": xserver_ms, "process_ms": sum(cpu for cpu, _ in per_thread.values())}


# ---------------------------------------------------------------------------------------------
# Report


def report_floor(floor, results):
    """The X server's cost of the minimal ticking client beside the players'."""
    cost = median([r["xserver_ms"] for r in floor])
    own = median([r["process_ms"] for r in floor])
    print(f"\nA client that changes one pixel per 30 ms tick (median of {len(floor)}): X server"
          f" {fmt(cost).strip()} ms/s, the client itself {fmt(own).strip()} ms/s")
    for name in list(results)[:-1]:
        player = median([r.get("xserver_ms") for r in results[name]])
        print(f"  {name}: {fmt(player).strip()} ms/s, {ratio(player, cost).strip()} the minimal client's")


def report(results, seconds, lead_in_ms):
    """One column per program, the reference last, then each player's ratio to the reference."""
    names = list(results)
    players, reference = names[:-1], names[-1]
    rows = [
        ("CPU per s of audio, whole process (ms/s)", "process_ms"),
        ("display server CPU while playing (ms/s)", "xserver_ms"),
        ("launch -> first audible sample (ms)", "first_sound_ms"),
        ("peak RSS (MB)", "peak_rss_mb"),
        ("RSS swing while playing (MB)", "rss_swing_play_mb"),
        ("peak RSS rise while hovering labels (MB)", "rss_rise_hover_mb"),
    ]
    runs = len(results[reference])
    print(f"\nmedians of {runs} runs each, {seconds} s of playback per run, runs interleaved")
    for i, name in enumerate(names):
        print(f"  [{i + 1}] {name}")
    header = f"{'measure':44s}" + "".join(f"{'[' + str(i + 1) + ']':>10s}" for i in range(len(names)))
    header += "".join(f"{'[' + str(i + 1) + ']/[' + str(len(names)) + ']':>10s}" for i in range(len(players)))
    print("\n" + header)
    for title, key in rows:
        values = [median([r.get(key) for r in results[n]]) for n in names]
        line = f"{title:44s}" + "".join(f"{fmt(v):>10s}" for v in values)
        line += "".join(f"{ratio(v, values[-1]):>10s}" for v in values[:-1])
        print(line)
    if lead_in_ms is not None:
        print(f"(the song's own first audible sample lies {lead_in_ms:.1f} ms into it: part of every"
              " program's first-sound figure)")
    for name in players:
        changes = [c for r in results[name] for c in r.get("changes_ms", [])]
        if changes:
            print(f"click on a title -> new song heard, {name}: median {statistics.median(changes):.1f} ms"
                  f" (min {min(changes):.1f}, max {max(changes):.1f}; {len(changes)} of"
                  f" {len(CLICK_SONGS) * runs} clicks located)")
    print("\nthreads (CPU ms/s, wake-ups/s), medians:")
    for i, name in enumerate(names):
        roles = sorted({role for r in results[name] for role in r["threads"]})
        for role in roles:
            cpu = median([r["threads"].get(role, (0, 0))[0] for r in results[name]])
            wake = median([r["threads"].get(role, (0, 0))[1] for r in results[name]])
            if cpu >= 0.05 or wake >= 1:
                print(f"  [{i + 1}] {role:24s} {cpu:8.2f} ms/s {wake:8.1f} /s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append",
                        help="a player build; give it more than once to compare builds (default build/ui/Hollowdisk)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--first-sound-only", action="store_true",
                        help="measure launch -> first audible sample alone (many quick rounds)")
    parser.add_argument("--wayland", action="store_true", help="a headless sway instead of Xvfb + openbox")
    parser.add_argument("--pointer", default=os.path.join(ROOT, "build", "tests", "e2e", "pointer", "virtual_pointer"),
                        help="the virtual pointer for --wayland")
    parser.add_argument("--floor-client",
                        default=os.path.join(ROOT, "build", "bench", "xserver", "bench_tick_floor_client"),
                        help="the minimal ticking X client (X11 only; skipped when not built)")
    args = parser.parse_args()
    if args.wayland and not os.access(args.pointer, os.X_OK):
        sys.exit(f"compare: no virtual pointer at {args.pointer} (build the virtual_pointer target)")
    programs = args.program or [os.path.join(ROOT, "build", "ui", "Hollowdisk")]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit(f"compare: no player at {program} (build the Hollowdisk target)")

    wayland.POINTER = args.pointer
    state = tempfile.mkdtemp(prefix="hollow-compare-")
    desktop = None
    try:
        desktop, env, xvfb_pid = open_desktop(state, args.wayland)
        module = os.path.join(ROOT, "album", TRACK_FILES[0])
        renders = {}
        for song in set(CLICK_SONGS):
            renders[song] = render_start(os.path.join(ROOT, "album", TRACK_FILES[song - 1]), state)
        # The reference comes last; every round runs each program once, so load changes on the
        # machine touch all of them alike.
        contenders = [("player", p, p) for p in programs] + [("openmpt123", None, "openmpt123")]
        results = {name: [] for _, _, name in contenders}
        floor_client = None
        if not args.wayland and not args.first_sound_only and os.access(args.floor_client, os.X_OK):
            floor_client = args.floor_client
        floor = []
        for i in range(args.runs):
            for kind, program, name in contenders:
                r = run_once(kind, program, module, desktop, env, xvfb_pid, args.seconds, renders, state,
                             args.first_sound_only)
                results[name].append(r)
                print(f"run {i + 1} {name}: " + ", ".join(
                    f"{k} {v:.1f}" for k, v in r.items() if isinstance(v, float)), flush=True)
                time.sleep(0.5)
            if floor_client:
                floor.append(run_floor(floor_client, env, xvfb_pid, args.seconds))
                print(f"run {i + 1} floor client: " + ", ".join(f"{k} {v:.1f}" for k, v in floor[-1].items()),
                      flush=True)
        report(results, args.seconds, song_lead_in_ms(module, state))
        if floor:
            report_floor(floor, results)
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    main()
