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

    bench/compare/compare.py [--program build/ui/Hollowdisk [--program other/Hollowdisk]]
                             [--runs 3] [--seconds 8] [--first-sound-only] [--wayland [--pointer PATH]]
                             [--floor-client PATH]

With --wayland the desktop is a headless sway (no Xwayland) instead of Xvfb + openbox: the player
runs on Qt's wayland platform, the display server's CPU is sway's, and the pointer is the virtual
pointer the end-to-end tests use (build the virtual_pointer target; --pointer names it).

Needs the packages of scripts/setup (openmpt123, Xvfb, openbox, PulseAudio, python3-xlib, numpy).
Nothing here asserts a figure: the machine is shared and figures move with its load.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import wave

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (layout of the main window, shared with the end-to-end tests)

RATE = harness.RATE
AUDIBLE = 100  # of 32768: about -50 dBFS
CLICK_SONGS = [3, 5, 3, 5, 3, 5]


# ---------------------------------------------------------------------------------------------
# The recording: the sink's monitor, each chunk stamped on arrival


class Recorder:
    """Records the null sink's monitor and maps each frame to CLOCK_MONOTONIC.

    A frame's time is the arrival of the chunk holding it less the frames after it in the chunk;
    the earliest such estimate over the whole recording (the chunk that waited least) fixes the
    offset, so scheduling delays of single chunks do not move the time line."""

    def __init__(self, env):
        self.proc = subprocess.Popen(
            ["parec", "--device=nullsink.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=2", "--latency-msec=5"], stdout=subprocess.PIPE, env=env)
        self.chunks = []
        self.frames = 0
        self.offset = None
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            data = os.read(fd, 4096)
            now = time.monotonic()
            if not data:
                return
            pending += data
            usable = len(pending) - len(pending) % 4
            if not usable:
                continue
            samples = np.frombuffer(pending[:usable], dtype="<i2").reshape(-1, 2)
            pending = pending[usable:]
            with self.lock:
                self.frames += len(samples)
                start = now - self.frames / RATE
                self.offset = start if self.offset is None else min(self.offset, start)
                self.chunks.append(samples)

    def samples(self):
        with self.lock:
            return np.concatenate(self.chunks) if self.chunks else np.zeros((0, 2), np.int16), self.offset

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def first_audible_after(samples, offset, t0):
    first = max(0, int((t0 - offset) * RATE))
    loud = np.nonzero(np.abs(samples[first:].astype(np.int32)).max(axis=1) > AUDIBLE)[0]
    return offset + (first + loud[0]) / RATE if loud.size else None


# ---------------------------------------------------------------------------------------------
# Processes: per-thread CPU (schedstat, ns) and sleeps (voluntary context switches)


def read_threads(pid):
    threads = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return threads
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu_ns = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                sleeps = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            continue
        threads[int(tid)] = (name, cpu_ns, sleeps)
    return threads


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def thread_role(pid, tid, name, kind):
    if kind == "player":
        if tid == pid:
            return "UI thread"
        if name.startswith(("SDLAudio", "HollowAudio")):  # SDL's output, or the native one
            return "audio thread"
    elif tid == pid:
        return "main (render) thread"
    return name


def cpu_window(pid, xvfb_pid, seconds, rss_samples):
    """CPU ms per second and wake-ups per second of each thread over `seconds` of playback."""
    before, x_before = read_threads(pid), read_threads(xvfb_pid)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        rss_samples.append(status_kb(pid, "VmRSS"))
        time.sleep(0.02)
    after, x_after = read_threads(pid), read_threads(xvfb_pid)
    span = time.monotonic() - start
    per_thread = {}
    for tid, (name, cpu, sleeps) in after.items():
        _, cpu0, sleeps0 = before.get(tid, (name, 0, 0))
        per_thread[(tid, name)] = ((cpu - cpu0) / 1e6 / span, (sleeps - sleeps0) / span)
    x_cpu = sum(c for _, c, _ in x_after.values()) - sum(c for _, c, _ in x_before.values())
    return per_thread, x_cpu / 1e6 / span


# ---------------------------------------------------------------------------------------------
# The pointer (XTest, or a virtual pointer on Wayland) and the player's window


class Pointer:
    origin = harness.WINDOW_POS  # where the main window is: X places it at its stored position

    def __init__(self, display_name):
        from Xlib import X, display as xdisplay
        from Xlib.ext import xtest
        self.X, self.xtest = X, xtest
        self.d = xdisplay.Display(display_name)

    def move(self, x, y):
        self.xtest.fake_input(self.d, self.X.MotionNotify, x=x, y=y)
        self.d.sync()

    def click(self):
        """Left press and release; returns the monotonic time the release was sent."""
        self.xtest.fake_input(self.d, self.X.ButtonPress, 1)
        self.xtest.fake_input(self.d, self.X.ButtonRelease, 1)
        self.d.flush()
        t = time.monotonic()
        self.d.sync()
        return t

    def close(self):
        self.d.close()


class WaylandPointer:
    """The end-to-end tests' virtual pointer: one command a line, each answered "ok"."""

    def __init__(self, program, env, pid):
        self.env = env
        self.proc = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        rect = self._sway("get_outputs")[0]["rect"]
        self._send(f"size {rect['width']} {rect['height']}")
        self.origin = self._main_window(pid)

    def _sway(self, kind):
        out = subprocess.run(["swaymsg", "-r", "-t", kind], env=self.env, check=True, timeout=30,
                             stdout=subprocess.PIPE).stdout
        return json.loads(out)

    def _main_window(self, pid):
        todo = [self._sway("get_tree")]
        while todo:
            node = todo.pop()
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
            r = node.get("rect", {})
            if node.get("pid") == pid and r.get("width", 0) >= harness.SKIN_SIZE[0] and r["width"] < 700:
                return (r["x"], r["y"])
        raise RuntimeError("compare: the player's main window is not in sway's tree")

    def _send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            raise RuntimeError(f"compare: the virtual pointer failed on {command!r}")

    def move(self, x, y):
        self._send(f"abs {int(x)} {int(y)}")

    def click(self):
        """Left press and release; returns the monotonic time the release was sent."""
        self._send("down")
        t = time.monotonic()
        self._send("up")
        return t

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(5)


def hover_labels(pointer, seconds=2.0):
    """Sweeps the pointer over title labels and bare skin (each crossing repaints a label over
    the skin)."""
    points = [harness.center(r, origin=pointer.origin) for r in harness.TITLE_LABELS]
    skin = harness.center((*harness.skin_point(harness.load_mask()), 0, 0), origin=pointer.origin)
    start = time.monotonic()
    i = 0
    while time.monotonic() - start < seconds:
        pointer.move(*(points[i % len(points)] if i % 2 == 0 else skin))
        i += 1
        time.sleep(0.03)


# ---------------------------------------------------------------------------------------------
# Offline renders and locating a song in the recording


def render_start(module, workdir, seconds=3, mono=True):
    """First `seconds` of `module` rendered by openmpt123 as the player renders it, mono unless
    asked for both channels."""
    copy = os.path.join(workdir, os.path.basename(module))
    shutil.copy(module, copy)
    subprocess.run(["openmpt123", "-q", "--render", "--force", "--samplerate", str(RATE), "--no-float",
                    "--filter", "8", "--end-time", str(seconds), "--output-type", "wav", copy],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(copy + ".wav") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
    return data.astype(np.float64).mean(axis=1) if mono else data


def song_lead_in_ms(module, workdir):
    """Where the song's own first audible sample lies, by the measure first_audible_after applies
    to the recording: every program's launch -> first audible sample includes this span."""
    heard = first_audible_after(render_start(module, workdir, seconds=1, mono=False), 0.0, 0.0)
    return heard * 1000 if heard is not None else None


def locate(recording, template, search_from, search_to):
    """Frame of `recording` where `template` starts, by normalised cross-correlation, with the
    match's score (1.0 = same waveform up to gain)."""
    onset = int(np.nonzero(np.abs(template) > AUDIBLE)[0][0])
    tpl = template[onset:onset + RATE // 4]
    search_from = max(0, search_from)
    seg = recording[search_from:search_to + len(tpl)]
    if len(seg) < len(tpl):
        return None, 0.0
    n = 1 << int(np.ceil(np.log2(len(seg) + len(tpl))))
    corr = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(tpl, n)), n)[:len(seg) - len(tpl) + 1]
    energy = np.sqrt(np.convolve(seg * seg, np.ones(len(tpl)), "valid"))
    score = corr / (np.maximum(energy, 1e-9) * np.linalg.norm(tpl))
    best = int(np.argmax(score))
    return search_from + best, float(score[best])


# ---------------------------------------------------------------------------------------------
# One run of one program


def command_for(kind, program, module):
    """The command line and folder that play the album's first song: the player (in the album
    folder, as the desktop entry starts it) or openmpt123 on the same module, looping."""
    if kind == "player":
        return [program], os.path.join(ROOT, "album")
    return (["openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--float",
             "--filter", "8", "--driver", "pulseaudio", "--repeat", "-1", module],
            os.path.dirname(module))


def run_once(kind, program, module, env, xvfb_pid, seconds, renders, wayland_pointer=None, only_start=False):
    result = {}
    rec = Recorder(env)
    time.sleep(0.5)  # the monitor's first block
    rss = []
    cmd, cwd = command_for(kind, program, module)
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = t0 + 10
        heard = None
        while heard is None and time.monotonic() < deadline:
            time.sleep(0.05)
            samples, offset = rec.samples()
            if offset is not None:
                heard = first_audible_after(samples, offset, t0)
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
            if wayland_pointer:
                pointer = WaylandPointer(wayland_pointer, env, proc.pid)
            else:
                pointer = Pointer(env["DISPLAY"])
            result["peak_rss_play_mb"] = status_kb(proc.pid, "VmHWM") / 1024
            # Peak RSS starts again from the present RSS, so the hover's own peak shows.
            with open(f"/proc/{proc.pid}/clear_refs", "w") as f:
                f.write("5")
            before_hover = status_kb(proc.pid, "VmRSS")
            hover_labels(pointer)
            result["rss_rise_hover_mb"] = (status_kb(proc.pid, "VmHWM") - before_hover) / 1024
            result["changes_ms"] = click_changes(pointer, rec, renders)
            pointer.close()
        result["peak_rss_mb"] = max(result.get("peak_rss_play_mb", 0), status_kb(proc.pid, "VmHWM") / 1024)
    finally:
        end_process(proc)
        rec.stop()
    return result


def end_process(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def run_floor(client, env, xvfb_pid, seconds):
    """The X server's CPU (ms/s) while the minimal client ticks."""
    proc = subprocess.Popen([client], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        per_thread, xserver_ms = cpu_window(proc.pid, xvfb_pid, seconds, [])
    finally:
        end_process(proc)
    return {"xserver_ms": xserver_ms, "process_ms": sum(cpu for cpu, _ in per_thread.values())}


def click_changes(pointer, rec, renders):
    """Click -> new song heard, in ms, for each click that could be located in the recording."""
    found = []
    for song in CLICK_SONGS:
        pointer.move(*harness.center(harness.TITLE_LABELS[song - 1], origin=pointer.origin))
        time.sleep(0.25)
        clicked = pointer.click()
        time.sleep(1.2)
        found += heard_after(rec, renders[song], clicked)
    return found


def heard_after(rec, template, asked):
    """[ms from `asked` to where the song rendered in `template` starts in the recording], or []
    when it cannot be located there."""
    samples, offset = rec.samples()
    mono = samples.astype(np.float64).mean(axis=1)
    at = int((asked - offset) * RATE)
    start, score = locate(mono, template, at - RATE // 10, at + RATE // 2)
    if start is None or score <= 0.6:
        return []
    # The song starts where the render's first audible sample lands in the recording.
    return [(offset + start / RATE - asked) * 1000]


# ---------------------------------------------------------------------------------------------
# Report


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, unit=""):
    return "n/a" if value is None else f"{value:8.1f}{unit}"


def ratio(a, b):
    return "" if a is None or b in (None, 0) else f"{a / b:6.2f}x"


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


SERVICES = os.path.join(ROOT, "scripts", "services")


def start_services(state, wayland):
    """A private display server and sound server; answers the players' environment and the
    display server's pid."""
    services_env = dict(os.environ)
    services_env.pop("WAYLAND_DISPLAY", None)
    services_env["SERVICES_DISPLAY"] = "wayland" if wayland else "x11"
    subprocess.run([SERVICES, "start", state], check=True, env=services_env)
    env = dict(os.environ)
    with open(os.path.join(state, "env")) as f:
        for line in f:
            key, _, value = line.removeprefix("export ").strip().partition("=")
            env[key] = value
    if wayland:
        env.pop("DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "wayland"
    else:
        env.pop("WAYLAND_DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "xcb"
    with open(os.path.join(state, "sway.pid" if wayland else "xvfb.pid")) as f:
        server_pid = int(f.read().split()[0])  # "PID NAME"
    return env, server_pid


def stop_services(state):
    subprocess.run([SERVICES, "stop", state], check=False)
    shutil.rmtree(state, ignore_errors=True)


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

    state = tempfile.mkdtemp(prefix="hollow-compare-")
    try:
        env, xvfb_pid = start_services(state, args.wayland)
        module = os.path.join(ROOT, "album", harness.TRACK_FILES[0])
        renders = {}
        for song in set(CLICK_SONGS):
            renders[song] = render_start(os.path.join(ROOT, "album", harness.TRACK_FILES[song - 1]), state)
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
                r = run_once(kind, program, module, env, xvfb_pid, args.seconds, renders,
                             args.pointer if args.wayland else None, args.first_sound_only)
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
        stop_services(state)


if __name__ == "__main__":
    main()
