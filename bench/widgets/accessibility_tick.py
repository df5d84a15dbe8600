#!/usr/bin/python3
"""What one tick's widget writes cost with assistive technology listening, against none.

Usage: PYTHONPATH=tests bench/widgets/accessibility_tick.py BENCH [ROUNDS]   (BENCH: the built bench_widget_tick)

Starts two private desktops (scripts/services: X server and session bus, no sound): one plain, one
with the accessibility bus a desktop starts for a screen reader (at-spi-bus-launcher) and a
listener registered for every object event, as a screen reader is. Runs the bench on each in turn,
ROUNDS times (default 5), and prints each round's figures and the median ratio listening/none.
Needs at-spi2-core and python3-pyatspi.
"""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from desk.services import start_services, stop_services

LISTENER = """
import pyatspi
pyatspi.Registry.registerEventListener(lambda e: None, "object:", "window:", "focus:")
print("listening", flush=True)
pyatspi.Registry.start()
"""
FIGURES = ("values change, with repaint", "values unchanged, with loop", "values change, one batch",
           "values change, own windows")


def start_desktop(folder):
    out = dict(os.environ)
    out.pop("WAYLAND_DISPLAY", None)
    out.update(start_services(folder, {"SERVICES_DBUS": "1", "SERVICES_SOUND": "none", "SERVICES_NO_WM": "1"}))
    out["QT_QPA_PLATFORM"] = "xcb"
    return out


def start_accessibility(env, processes):
    processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    for _ in range(200):
        done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env, capture_output=True, text=True)
        if done.returncode == 0 and done.stdout.strip():
            address = done.stdout.strip()
            break
        time.sleep(0.05)
    else:
        raise SystemExit("the accessibility bus did not come up")
    # The listener is pointed at the bus; the bench finds it as any program on the desktop does.
    listener = subprocess.Popen(["/usr/bin/python3", "-c", LISTENER], env=dict(env, AT_SPI_BUS_ADDRESS=address),
                                stdout=subprocess.PIPE, text=True)
    env["HOLLOW_BENCH_AT"] = "1"
    processes.append(listener)
    if listener.stdout.readline().strip() != "listening":
        raise SystemExit("the listener did not start")


def run_bench(bench, env):
    out = subprocess.run([bench], env=env, check=True, capture_output=True, text=True).stdout
    figures = {"listening": "assistive technology: listening" in out}
    for name in FIGURES:
        m = re.search(re.escape(name) + r"\s*:\s*([0-9.]+)", out)
        if m:
            figures[name] = float(m.group(1))
    return figures


def main():
    bench = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    root = tempfile.mkdtemp(prefix="a11y-tick-")
    folders = {kind: os.path.join(root, kind) for kind in ("none", "listening")}
    processes = []
    envs = {}
    try:
        for kind, folder in folders.items():
            envs[kind] = start_desktop(folder)
        start_accessibility(envs["listening"], processes)
        results = {kind: [] for kind in folders}
        for r in range(rounds):
            for kind in ("none", "listening") if r % 2 == 0 else ("listening", "none"):
                figures = run_bench(bench, envs[kind])
                if figures.pop("listening") != (kind == "listening"):
                    raise SystemExit(f"round {r + 1}: the bench did not see the {kind} desktop as such")
                results[kind].append(figures)
                print(f"round {r + 1} {kind:9}: " + ", ".join(f"{k} {v:.2f}" for k, v in figures.items()), flush=True)
        print("median us per tick (none / listening / ratio):")
        for name in FIGURES:
            a = [f[name] for f in results["none"] if name in f]
            b = [f[name] for f in results["listening"] if name in f]
            if a and b:
                ma, mb = statistics.median(a), statistics.median(b)
                print(f"  {name:28}: {ma:8.2f} {mb:8.2f}  x{mb / ma:.2f}")
    finally:
        for p in reversed(processes):
            p.terminate()
            p.wait()
        for folder in folders.values():
            if os.path.exists(os.path.join(folder, "env")):
                stop_services(folder)


if __name__ == "__main__":
    main()
