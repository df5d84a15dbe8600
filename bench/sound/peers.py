"""What the sound benches need beside the desk package's pieces: Audacious as a peer, loads beside the
players, and the sound server's own count of underflows.

Audacious runs as people meet it: Debian's `audacious` and `audacious-plugins`, its skinned Qt
interface with the spectrum visualiser on, the openmpt input, its PulseAudio output with the
default 500 ms buffer. A skip is `audtool playlist-jump`, timed from just before audtool starts
(so its figure includes audtool's own start-up, a few ms).
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time

from desk.heard import CLICK_SONGS, heard_after
from desk.layout import TRACK_FILES
from desk.project import ALBUM, SOURCE as ROOT
from desk.sidebyside import end_process

AUDACIOUS_SONGS = [1, 3, 5]  # the playlist: song 1 plays, skips go to 3 and 5 as the clicks do
PLUGINS = {"qtui.so": 0, "skins-qt.so": 1, "qt-spectrum.so": 1, "modplug.so": 0, "pulse_audio.so": 1}
CONFIG = """[audacious]
output_buffer_size=500
repeat=TRUE

[skins]
skin=/usr/share/audacious/Skins/Default
vis_type=0
"""


class Audacious:
    """A private home for Audacious, set up once by a first run that writes its plugin registry."""

    def __init__(self, state, env):
        if not shutil.which("audacious") or not shutil.which("audtool"):
            raise RuntimeError("no audacious/audtool (Debian: apt-get install audacious audacious-plugins)")
        self.home = os.path.join(state, "audacious-home")
        self.env = dict(env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        registry = os.path.join(self.home, ".config", "audacious", "plugin-registry")
        os.makedirs(self.home, exist_ok=True)
        first = subprocess.Popen(["audacious", "--qt"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while self.audtool("version") is None and time.monotonic() < deadline:
                time.sleep(0.2)
            self.audtool("shutdown")
            first.wait(10)
        finally:
            end_process(first)
        with open(registry) as f:
            lines = f.read().splitlines()
        plugin = None
        for i, line in enumerate(lines):
            m = re.match(r"^\w+ (/\S+\.so)$", line)
            if m:
                plugin = os.path.basename(m.group(1))
            elif line.startswith("enabled ") and plugin in PLUGINS:
                lines[i] = f"enabled {PLUGINS[plugin]}"
        with open(registry, "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(self.home, ".config", "audacious", "config"), "w") as f:
            f.write(CONFIG)

    def command(self):
        files = [os.path.join(ALBUM, TRACK_FILES[s - 1]) for s in AUDACIOUS_SONGS]
        return ["audacious", "--qt"] + files

    def audtool(self, *args):
        done = subprocess.run(["audtool", *args], env=self.env, capture_output=True, text=True, timeout=10)
        return done.stdout if done.returncode == 0 else None

    def skip_changes(self, rec, renders):
        """Skip (audtool playlist-jump) -> new song heard, in ms, for each skip located."""
        found = []
        for song in CLICK_SONGS:
            time.sleep(0.25)
            asked = time.monotonic()
            self.audtool("playlist-jump", str(AUDACIOUS_SONGS.index(song) + 1))
            time.sleep(1.2)
            found += heard_after(rec, renders[song], asked)
        return found


# ---------------------------------------------------------------------------------------------
# Loads beside the players


class Load:
    """Busy loops (`loops` per core) or a parallel C++ build of this tree at twice the core count,
    from scratch, over and over, without a compiler cache; started and ended with `with`."""

    def __init__(self, name, state):
        self.name = name
        self.state = state
        self.procs = []

    def __enter__(self):
        cores = os.cpu_count() or 1
        if self.name == "build":
            folder = os.path.join(self.state, "build-load")
            env = {k: v for k, v in os.environ.items() if not k.startswith("CCACHE")}
            if not os.path.exists(os.path.join(folder, "build.ninja")):
                subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-G", "Ninja",
                                "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            script = f"while :; do ninja -C '{folder}' clean >/dev/null; ninja -C '{folder}' -j {2 * cores} >/dev/null 2>&1; done"
            self.procs.append(subprocess.Popen(["sh", "-c", script], env=env, start_new_session=True))
        elif self.name != "idle":
            for _ in range(int(self.name) * cores):
                self.procs.append(subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True))
        return self

    def __exit__(self, *_):
        for proc in self.procs:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            proc.wait()


def load_title(name):
    if name == "idle":
        return "idle"
    if name == "build":
        return f"ninja -j{2 * (os.cpu_count() or 1)}"
    return f"{name} loop/core"


# ---------------------------------------------------------------------------------------------
# Underflows, as the sound server sees them


class Underflows:
    """Counts the playback streams' underflows from PulseAudio's own log (debug level, asked for
    through its command-line module), apart from the services' keep-alive stream. The server logs
    a line for every block it finds a stream empty; lines of one stream closer than 100 ms apart
    are one underflow. Each line is stamped as it is read, so the grouping is good to ~20 ms."""

    GAP_S = 0.1

    def __init__(self, state, env):
        self.log = os.path.join(state, "pulse.log")
        cli = os.path.join(env["XDG_RUNTIME_DIR"], "pulse-cli")
        subprocess.run(["pactl", "load-module", "module-cli-protocol-unix", f"socket={cli}"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(cli)
            s.sendall(b"set-log-level 4\nexit\n")
            s.settimeout(2)
            try:
                while s.recv(4096):
                    pass
            except OSError:
                pass
        self.lines = []  # (time, stream)
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._tail, daemon=True)
        self.thread.start()

    def _tail(self):
        pattern = re.compile(r"[Uu]nderrun of '(.*)'")
        with open(self.log, errors="replace") as f:
            f.seek(0, os.SEEK_END)
            pending = ""
            while not self.stop.is_set():
                chunk = f.read()
                now = time.monotonic()
                if not chunk:
                    time.sleep(0.02)
                    continue
                pending += chunk
                *complete, pending = pending.split("\n")
                found = [(now, m.group(1)) for m in map(pattern.search, complete) if m]
                found = [(t, name) for t, name in found if name != "/dev/zero"]
                if found:
                    with self.lock:
                        self.lines += found

    def between(self, begin, end):
        """Underflows and log lines of the players' streams between two monotonic times."""
        time.sleep(0.1)  # the last lines reach the reader
        with self.lock:
            lines = [(t, name) for t, name in self.lines if begin <= t <= end]
        events = 0
        last = {}
        for t, name in lines:
            if name not in last or t - last[name] > self.GAP_S:
                events += 1
            last[name] = t
        return events, len(lines)

    def close(self):
        self.stop.set()
        self.thread.join()
