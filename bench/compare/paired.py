#!/usr/bin/python3
"""Two player builds at once, on one display and one sound server: CPU per thread, paired.

compare.py runs programs one after the other, so the machine's load moves between them and a
change of a few percent is lost in it. Here both builds play at the same time and every figure
is read from both over the same window, so load touches both alike; each round gives a ratio
(second build / first), and the report gives the ratios' median and how many rounds had the
second build lower.

    PYTHONPATH=tests bench/compare/paired.py --program A/Hollowdisk --program B/Hollowdisk
                                             [--runs 10] [--seconds 6] [--wayland]

Each round starts both (alternating which starts first), lets them settle, reads
/proc/<pid>/task/*/schedstat of both, waits, reads again, and ends both. Nothing here asserts
a figure.
"""

import argparse
import os
import statistics
import shutil
import subprocess
import sys
import tempfile
import time

from desk.proc import thread_times
from desk.project import ALBUM
from desk.services import stop_services
from desk.sidebyside import end_process, start_bare, thread_role

SETTLE_S = 2.0  # start-up and the first song's load are not part of a tick's cost


def launch(program, env):
    return subprocess.Popen([program], cwd=ALBUM, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def by_role(pid, before, after, span):
    """CPU ms/s and wake-ups/s per thread role, plus the whole process."""
    roles = {}
    for tid, (name, cpu, sleeps) in after.items():
        _, cpu0, sleeps0 = before.get(tid, (name, 0, 0))
        role = thread_role(pid, tid, name, "player")
        c, w = roles.get(role, (0.0, 0.0))
        roles[role] = (c + (cpu - cpu0) / 1e6 / span, w + (sleeps - sleeps0) / span)
    roles["whole process"] = (sum(c for c, _ in roles.values()), 0.0)
    return roles


def one_round(programs, env, seconds, flip):
    order = list(reversed(programs)) if flip else list(programs)
    procs = {p: launch(p, env) for p in order}
    try:
        time.sleep(SETTLE_S)
        before = {p: thread_times(procs[p].pid) for p in programs}
        start = time.monotonic()
        time.sleep(seconds)
        after = {p: thread_times(procs[p].pid) for p in programs}
        span = time.monotonic() - start
        return [by_role(procs[p].pid, before[p], after[p], span) for p in programs]
    finally:
        for proc in procs.values():
            end_process(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append", required=True, help="give it twice: A, then B")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--wayland", action="store_true", help="a headless sway instead of Xvfb + openbox")
    args = parser.parse_args()
    if len(args.program) != 2:
        sys.exit("paired: give --program twice")
    for program in args.program:
        if not os.access(program, os.X_OK):
            sys.exit(f"paired: no player at {program}")

    state = tempfile.mkdtemp(prefix="hollow-paired-")
    try:
        env = start_bare(state, "wayland" if args.wayland else "x11")
        rounds = []
        for i in range(args.runs):
            a, b = one_round(args.program, env, args.seconds, flip=i % 2 == 1)
            rounds.append((a, b))
            print(f"round {i + 1}: " + ", ".join(
                f"{role} {a[role][0]:.2f} -> {b.get(role, (0, 0))[0]:.2f}"
                for role in ("UI thread", "audio thread", "whole process") if role in a), flush=True)
            time.sleep(0.5)
    finally:
        stop_services(state)
        shutil.rmtree(state, ignore_errors=True)

    print(f"\n[A] {args.program[0]}\n[B] {args.program[1]}")
    print(f"{len(rounds)} rounds of {args.seconds} s, both playing at once; medians (ms/s, wake-ups/s)\n")
    print(f"{'thread':24s}{'A':>9s}{'B':>9s}{'B/A':>9s}  rounds with B lower")
    roles = sorted({role for a, b in rounds for role in a} & {role for a, b in rounds for role in b})
    for role in roles:
        pairs = [(a[role][0], b[role][0]) for a, b in rounds if role in a and role in b]
        if statistics.median(x for x, _ in pairs) < 0.05:
            continue
        ratios = [y / x for x, y in pairs if x > 0]
        lower = sum(1 for x, y in pairs if y < x)
        wakes = [(a[role][1], b[role][1]) for a, b in rounds if role in a and role in b]
        print(f"{role:24s}{statistics.median(x for x, _ in pairs):9.2f}"
              f"{statistics.median(y for _, y in pairs):9.2f}{statistics.median(ratios):9.3f}"
              f"  {lower} of {len(pairs)}"
              + (f"   (wake-ups {statistics.median(w for w, _ in wakes):.1f} / "
                 f"{statistics.median(w for _, w in wakes):.1f})" if role != "whole process" else ""))


if __name__ == "__main__":
    main()
