"""Private desktop services for tests and the headless play command (scripts/services is its front):

    start DIR         starts a display (Xvfb + openbox, or a Wayland compositor) and a sound server
                      with a null sink, and writes their environment to DIR/env (source it)
    stop DIR          stops what start started
    run DIR COMMAND [ARG...]
                      runs a command in the environment of a set started for it alone, stops the
                      set and answers the command's exit code
    kill-sound DIR    kills the sound server at once (as a crash would)
    start-sound DIR   starts it again, on the same sockets

Options (environment):
  SERVICES_NO_WM=1       no window manager (a bare X server)
  SERVICES_SCREEN=WxHxD  the screen (default 1280x1024x24)
  SERVICES_SOUND=pulseaudio (default) | pipewire (pipewire + wireplumber + pipewire-pulse) | none
                         none: DIR/env points clients at sockets that do not exist, so they find no
                         server instead of some other one (SERVICES_NO_SOUND=1 says the same)
  SERVICES_DISPLAY=x11 (default: Xvfb + openbox) | wayland (a headless sway, Xwayland off; DIR/env
                         gives WAYLAND_DISPLAY as a path, and SWAYSOCK for swaymsg)
                         | gnome (a headless GNOME Shell) | kde (a virtual KWin): each with a session
                         bus of its own, whose address DIR/env gives as COMPOSITOR_BUS (the desktop's
                         pointer, screenshots and window list are services on it)
  SERVICES_SCALE=N       the Wayland output's scale (default 1)
  SERVICES_DBUS=1        a private session bus (its own dbus-daemon); DIR/env gives its address.
                         Without it DIR/env disables the session bus, so that nothing run from it
                         reaches a desktop's bus or makes libdbus start one for the private display.

Several sets may run at once, each with its own DIR, also nested (started from inside each other's
environment) and inside a desktop session: Xvfb picks a free display itself, and the sound servers
see neither a display nor a session bus (a bus shared by two servers lets only the first one start;
a desktop's bus already has its own sound server on it). When a step fails, start stops everything
it had started and prints one line: the step, and the log that tells why.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

from desk import envfile
from desk.layout import RATE

# The order stop goes in: clients first, then the servers they talk to.
SOUND_KEYS = ("pacat", "pipewire-pulse", "wireplumber", "pulseaudio", "pipewire", "sound-bus")
ALL_KEYS = SOUND_KEYS + ("openbox", "xvfb", "sway", "gnome-shell", "kwin", "compositor-bus", "system-bus", "bus")
SOUND_SERVERS = ("pulseaudio", "pipewire", "none")
DISPLAYS = ("x11", "wayland", "gnome", "kde")
# Compositors will not run as root: then they run as a system user of their own, in a runtime
# folder that user owns. Root's clients still reach their sockets.
COMPOSITOR_USER = "hollowdisk-compositor"
# The plain PATH a compositor starts with: nothing of the caller's environment reaches it.
COMPOSITOR_PATH = "PATH=/usr/bin:/bin"

GNOME_EXTENSION = "unsafe-mode@hollowdisk.tests"
# One extension that lets the shell's Eval call answer, through which the tests point, click and
# look at windows, as the shell's own tests do.
GNOME_EXTENSION_JS = """/* exported init, enable, disable */
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
"""


class StartFailed(Exception):
    pass


class BadOption(Exception):
    pass


class Supervisor:
    """The services of one folder: each process is remembered in DIR/KEY.pid as its pid and the name
    /proc/PID/comm must read, so that a pid file left by an earlier run never makes us signal some
    unrelated process reusing the number."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.dir = os.path.abspath(folder)
        self.rt = os.path.join(self.dir, "runtime")  # the clients' XDG_RUNTIME_DIR
        self.step = self.log = ""
        self.last = None  # the process started last, which every wait watches
        self.options = os.environ

    # -- steps and waiting
    def begin(self, step, log):
        """Names the step now running and the log that tells about it, for the failure line."""
        self.step, self.log = step, os.path.join(self.dir, log)

    def wait_for(self, check, tries=200):
        """Tries check for up to tries times 50 ms, while the process started last still runs."""
        for _ in range(tries):
            if check():
                return
            if self.last is not None and self.last.poll() is not None:
                break
            time.sleep(0.05)
        raise StartFailed(self.step)

    @staticmethod
    def answers(args, env=None, want=None):
        """Whether a command succeeds (and prints something matching want)."""
        try:
            done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            return False
        return done.returncode == 0 and (want is None or re.search(want, done.stdout) is not None)

    # -- processes
    def spawn(self, key, comm, args, env, log_mode="w", out_fd=None):
        """Starts a process into the step's log; out_fd: a file of ours it may write its answer to."""
        with open(self.log, log_mode) as log:
            try:
                proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                        pass_fds=(out_fd,) if out_fd is not None else ())
            except OSError as e:
                log.write(f"{args[0]}: {e}\n")
                raise StartFailed(self.step) from None
        with open(os.path.join(self.dir, f"{key}.pid"), "w") as f:
            f.write(f"{proc.pid} {comm}\n")
        self.last = proc
        return proc

    def ours(self, key):
        """The pid in DIR/KEY.pid, while that process is still the one we started (and alive)."""
        try:
            with open(os.path.join(self.dir, f"{key}.pid")) as f:
                pid, comm = f.read().split()
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != comm:
                    return None
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return None
        except (OSError, ValueError):
            return None
        return int(pid)

    def end_process(self, key, sig=signal.SIGTERM):
        """Signals the process (TERM unless told), and KILLs what is still there after 2 s."""
        pid = self.ours(key)
        if pid:
            try:
                os.kill(pid, sig)
                for _ in range(40):
                    if self.ours(key) is None:
                        break
                    time.sleep(0.05)
                else:
                    os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        pidfile = os.path.join(self.dir, f"{key}.pid")
        if os.path.exists(pidfile):
            os.remove(pidfile)

    def answer_file(self, name):
        """A file of ours a server writes its first answer to (display number, bus address)."""
        path = os.path.join(self.dir, name)
        if os.path.exists(path):
            os.remove(path)
        return path, open(path, "w")

    def first_line(self, path):
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0)
        with open(path) as f:
            return f.readline().strip()

    # -- environments
    def sound_env(self):
        """What every sound server and sound client started here runs under: no display and no
        session bus, and a home, configuration and state of its own, so that no user's settings are
        read and nothing of theirs is written."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PIPEWIRE_REMOTE")}
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", HOME=self.dir, XDG_CONFIG_HOME=f"{self.dir}/config",
                   XDG_STATE_HOME=f"{self.dir}/state", XDG_DATA_HOME=f"{self.dir}/data", XDG_RUNTIME_DIR=self.rt,
                   PIPEWIRE_RUNTIME_DIR=self.rt)
        return env

    def pulse_env(self):
        return dict(self.sound_env(), PULSE_SERVER=self.server)

    def screen(self):
        return self.options.get("SERVICES_SCREEN") or "1280x1024x24"

    def resolution(self):
        return self.screen().rsplit("x", 1)[0]

    # -- buses
    def start_bus(self, key, any_user=False):
        """A session bus of our own, listening on DIR/KEY; answers its address. Our own configuration:
        the bus of a session, minus the activation of the desktop's services. With any_user, other
        users than the one starting it may connect too."""
        socket = os.path.join(self.dir, key)
        users = '<allow user="*"/>' if any_user else ""
        with open(os.path.join(self.dir, f"{key}.conf"), "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    {users}
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        if os.path.exists(socket):
            os.remove(socket)
        path, answer = self.answer_file(f"{key}.address")
        with answer:
            self.spawn(key, "dbus-daemon", ["dbus-daemon", f"--config-file={self.dir}/{key}.conf", "--nofork",
                                            "--nopidfile", f"--print-address={answer.fileno()}"],
                       dict(os.environ), out_fd=answer.fileno())
        address = self.first_line(path)
        self.wait_for(lambda: self.answers(["dbus-send", f"--bus={address}", "--print-reply",
                                            "--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetId"]))
        return address

    def start_compositor_buses(self):
        """The buses a desktop's shell talks on: its session bus, and a stand-in for the system bus
        (GNOME Shell ends at start without one). Its user and root, who drives it, both reach them."""
        self.begin("the desktop's session bus (dbus-daemon)", "compositor-bus.log")
        self.compositor_bus = self.start_bus("compositor-bus", any_user=True)
        self.begin("the desktop's system bus (dbus-daemon)", "system-bus.log")
        self.system_bus = self.start_bus("system-bus", any_user=True)

    # -- X11
    def start_x(self):
        self.begin("Xvfb", "xvfb.log")
        # -displayfd lets the server choose a free display, so parallel starts never race for one.
        # -noreset: by default the server resets when its last client leaves (the readiness probe
        # below), and a client connecting during that reset is turned away.
        path, answer = self.answer_file("display")
        with answer:
            self.spawn("xvfb", "Xvfb", ["Xvfb", "-displayfd", str(answer.fileno()), "-screen", "0", self.screen(),
                                        "-nolisten", "tcp", "-noreset"], dict(os.environ), out_fd=answer.fileno())
        display = ":" + self.first_line(path)
        self.wait_for(lambda: self.answers(["xdpyinfo"], dict(os.environ, DISPLAY=display)))
        return display

    def start_wm(self, display, bus):
        self.begin("openbox", "openbox.log")
        # A window mapped before the window manager owns the screen would stay unmanaged, so wait
        # for it; a fresh server now and then turns the first client away, hence more tries.
        env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus)
        for _ in range(3):
            self.spawn("openbox", "openbox", ["openbox"], env)
            try:
                self.wait_for(lambda: self.answers(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env, "window id"))
                return
            except StartFailed:
                self.end_process("openbox")
        raise StartFailed(self.step)

    # -- Wayland
    def compositor_runtime(self):
        """Makes the compositor's runtime folder; answers it and how to run as the compositor's user."""
        wrt = os.path.join(self.dir, "wayland")
        shutil.rmtree(wrt, ignore_errors=True)
        os.makedirs(wrt, mode=0o700)
        os.chmod(wrt, 0o700)
        if os.getuid() != 0:
            return wrt, []
        if not self.answers(["id", "-u", COMPOSITOR_USER]):
            with open(self.log, "w") as log:
                made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                       COMPOSITOR_USER], stdout=log, stderr=subprocess.STDOUT)
            if made.returncode != 0 and not self.answers(["id", "-u", COMPOSITOR_USER]):  # not made meanwhile
                raise StartFailed(self.step)
        shutil.chown(wrt, COMPOSITOR_USER, COMPOSITOR_USER)
        os.chmod(self.dir, os.stat(self.dir).st_mode | 0o001)
        return wrt, ["setpriv", f"--reuid={COMPOSITOR_USER}", f"--regid={COMPOSITOR_USER}", "--init-groups"]

    def compositor_env(self, wrt, desktop=None):
        """A compositor's whole environment: nothing of the caller's."""
        env = [COMPOSITOR_PATH, f"HOME={wrt}", f"XDG_RUNTIME_DIR={wrt}"]
        if desktop:
            env += ["XDG_SESSION_TYPE=wayland", f"XDG_CURRENT_DESKTOP={desktop}",
                    f"DBUS_SESSION_BUS_ADDRESS={self.compositor_bus}", f"DBUS_SYSTEM_BUS_ADDRESS={self.system_bus}"]
        return ["env", "-i", *env]

    def start_sway(self):
        """A headless sway with no X server behind it; answers its environment."""
        self.begin("sway", "sway.log")
        wrt, as_user = self.compositor_runtime()
        conf = os.path.join(self.dir, "sway.conf")
        with open(conf, "w") as f:
            f.write(f"""xwayland disable
output HEADLESS-1 resolution {self.resolution()} scale {self.options.get("SERVICES_SCALE") or 1} bg #3355aa solid_color
default_border none
default_floating_border none
focus_follows_mouse no
""")
        os.chmod(conf, 0o644)
        self.spawn("sway", "sway", [*as_user, *self.compositor_env(wrt), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                    "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", conf], None)

        def sockets():
            ipc = [n for n in os.listdir(wrt) if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return ipc and os.path.exists(os.path.join(wrt, "wayland-1")) and os.path.join(wrt, ipc[0])

        self.wait_for(sockets)
        swaysock = sockets()
        self.wait_for(lambda: self.answers(["swaymsg", "-t", "get_outputs"], dict(os.environ, SWAYSOCK=swaysock)))
        return {"WAYLAND_DISPLAY": os.path.join(wrt, "wayland-1"), "SWAYSOCK": swaysock}

    def start_gnome(self):
        """GNOME Shell alone on a virtual monitor, as a desktop session would start it, Xwayland off."""
        self.begin("GNOME Shell", "gnome-shell.log")
        wrt, as_user = self.compositor_runtime()
        self.start_compositor_buses()
        self.begin("GNOME Shell", "gnome-shell.log")
        # Its settings from a file of ours: no animations (windows appear and move at once), and the
        # extension that lets Eval answer.
        ext = os.path.join(wrt, ".local", "share", "gnome-shell", "extensions", GNOME_EXTENSION)
        settings = os.path.join(wrt, ".config", "glib-2.0", "settings")
        os.makedirs(ext)
        os.makedirs(settings)
        with open(os.path.join(ext, "metadata.json"), "w") as f:
            f.write(f'{{"uuid": "{GNOME_EXTENSION}", "name": "Unsafe mode", "description": "Eval for a test driver", '
                    f'"shell-version": ["43"]}}\n')
        with open(os.path.join(ext, "extension.js"), "w") as f:
            f.write(GNOME_EXTENSION_JS)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write(f"""[org/gnome/shell]
enabled-extensions=['{GNOME_EXTENSION}']
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-animations=false
""")
        if as_user:
            subprocess.run(["chown", "-R", f"{COMPOSITOR_USER}:", wrt], check=True)
        self.spawn("gnome-shell", "gnome-shell",
                   [*as_user, *self.compositor_env(wrt, "GNOME"), "GSETTINGS_BACKEND=keyfile", "gnome-shell",
                    "--headless", "--wayland", "--no-x11", "--virtual-monitor", self.resolution(),
                    "--wayland-display=wayland-1"], None)
        # A desktop shell composites in software here and starts slowly on a busy machine.
        self.wait_for(lambda: os.path.exists(os.path.join(wrt, "wayland-1")), tries=1200)
        # It starts in the overview, which would cover every window, and opens it again at the end
        # of its start: left once the start is over.
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.compositor_bus)
        shell = ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                 "--method"]
        self.wait_for(lambda: self.answers([*shell, "org.gnome.Shell.Eval", "Main.layoutManager._startingUp"], env,
                                           r"true, .false"), tries=1200)
        overview = ["org.gnome.Shell", "OverviewActive"]
        self.wait_for(lambda: self.answers([*shell, "org.freedesktop.DBus.Properties.Set", *overview, "<false>"], env)
                      and self.answers([*shell, "org.freedesktop.DBus.Properties.Get", *overview], env, "false"))
        return {"WAYLAND_DISPLAY": os.path.join(wrt, "wayland-1"), "COMPOSITOR_BUS": self.compositor_bus}

    def start_kde(self):
        """KWin on a virtual output. Debian's binary carries a file capability that a container may
        not grant (exec then fails): a copy without it runs the same."""
        self.begin("KWin", "kwin.log")
        wrt, as_user = self.compositor_runtime()
        self.start_compositor_buses()
        self.begin("KWin", "kwin.log")
        kwin = os.path.join(self.dir, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland") or "/usr/bin/kwin_wayland", kwin)
        os.chmod(kwin, 0o755)
        width, height = self.resolution().split("x")
        self.spawn("kwin", "kwin_wayland",
                   [*as_user, *self.compositor_env(wrt, "KDE"), "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                    "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", kwin, "--virtual", "--width", width, "--height", height,
                    "--socket", "wayland-1", "--no-lockscreen"], None)
        self.wait_for(lambda: os.path.exists(os.path.join(wrt, "wayland-1")), tries=1200)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.compositor_bus)
        self.wait_for(lambda: self.answers(["gdbus", "introspect", "--session", "--dest", "org.kde.KWin",
                                            "--object-path", "/org/kde/KWin/ScreenShot2"], env), tries=1200)
        return {"WAYLAND_DISPLAY": os.path.join(wrt, "wayland-1"), "COMPOSITOR_BUS": self.compositor_bus}

    # -- sound
    def start_pulseaudio(self):
        self.begin("PulseAudio", "pulse.log")
        self.server = f"unix:{self.rt}/pulse-native"
        # PulseAudio refuses --system as root; a user-mode server with a private runtime folder works.
        os.makedirs(os.path.join(self.dir, "pulse"), exist_ok=True)
        self.spawn("pulseaudio", "pulseaudio",
                   ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
                    "--use-pid-file=no", "--log-target=stderr",
                    f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.rt}/pulse-native",
                    f"--load=module-null-sink sink_name=nullsink rate={RATE} channels=2", "--load=module-always-sink"],
                   dict(self.sound_env(), XDG_RUNTIME_DIR=os.path.join(self.dir, "pulse")))
        self.wait_for(lambda: self.answers(["pactl", "info"], self.pulse_env()))

    def start_pipewire(self):
        self.server = f"unix:{self.rt}/pulse/native"
        # WirePlumber will not run without a session bus: it gets one of its own, which nothing else sees.
        self.begin("the sound servers' bus (dbus-daemon)", "sound-bus.log")
        bus = self.start_bus("sound-bus")
        # The session manager is to find no devices: on a desktop it would take the sound card (and
        # cameras, Bluetooth) from the desktop's own server.
        config = os.path.join(self.dir, "config")
        for name, text in (("wireplumber/main.lua.d/60-no-devices.lua",
                            "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
                            "libcamera_monitor.enabled = false\n"),
                           ("wireplumber/bluetooth.lua.d/60-no-devices.lua", "bluez_monitor.enabled = false\n"),
                           # The graph runs at the player's rate, so that the monitor records what
                           # was played unresampled.
                           ("pipewire/pipewire.conf.d/60-rate.conf",
                            f"context.properties = {{ default.clock.rate = {RATE} "
                            f"default.clock.allowed-rates = [ {RATE} ] }}\n")):
            os.makedirs(os.path.dirname(os.path.join(config, name)), exist_ok=True)
            with open(os.path.join(config, name), "w") as f:
                f.write(text)
        self.begin("PipeWire", "pipewire.log")
        self.spawn("pipewire", "pipewire", ["pipewire"], self.sound_env())
        self.wait_for(lambda: os.path.exists(os.path.join(self.rt, "pipewire-0")))
        self.begin("WirePlumber", "wireplumber.log")
        self.spawn("wireplumber", "wireplumber", ["wireplumber"], dict(self.sound_env(), DBUS_SESSION_BUS_ADDRESS=bus))
        # Ready once it has made the metadata that holds the default sink.
        self.wait_for(lambda: self.answers(["pw-metadata", "-n", "default"], self.sound_env(), "(?m)^Found"))
        self.begin("pipewire-pulse", "pipewire-pulse.log")
        self.spawn("pipewire-pulse", "pipewire-pulse", ["pipewire-pulse"], self.sound_env())
        self.wait_for(lambda: self.answers(["pactl", "info"], self.pulse_env()))

    def start_null_sink(self, sound):
        """The null sink, made default, shown to run: its monitor delivers 50 ms of sound promptly."""
        self.begin("the null sink", "sink.log")
        env = self.pulse_env()
        with open(self.log, "a") as log:
            if sound == "pipewire":
                subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=nullsink", f"rate={RATE}",
                                "channels=2"], env=env, stdout=log, stderr=subprocess.STDOUT, timeout=30)
            subprocess.run(["pactl", "set-default-sink", "nullsink"], env=env, stdout=log, stderr=subprocess.STDOUT,
                           timeout=30)
        # PipeWire's session manager makes it the default a moment later.
        self.wait_for(lambda: self.answers(["pactl", "get-default-sink"], env, "(?m)^nullsink$"))
        if sound == "pulseaudio":
            # An idle PulseAudio null sink renders in 2 s blocks and stalls new streams; one quiet
            # low-latency stream keeps it ticking.
            with open(self.log, "a") as log:
                proc = subprocess.Popen(["pacat", "--latency-msec=20", "--format=s16le", f"--rate={RATE}",
                                         "--channels=2", "/dev/zero"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=log)
            with open(os.path.join(self.dir, "pacat.pid"), "w") as f:
                f.write(f"{proc.pid} pacat\n")
            self.last = proc
        size = RATE * 4 // 20  # 50 ms of 16-bit stereo
        self.wait_for(lambda: self.answers(
            ["sh", "-c", f"timeout 0.3 parec --device=nullsink.monitor --raw --format=s16le --rate={RATE} "
                         f"--channels=2 --latency-msec=10 | head -c {size} | wc -c"], env, f"^{size}$"))

    def start_sound(self, sound):
        # Sockets a killed server left behind would look like the new server's before it has bound them.
        for name in ("pipewire-0", "pipewire-0.lock", "pulse", "pulse-native"):
            path = os.path.join(self.rt, name)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            elif os.path.lexists(path):
                os.remove(path)
        self.server = f"unix:{self.rt}/pulse-native"
        if sound == "none":
            return
        (self.start_pulseaudio if sound == "pulseaudio" else self.start_pipewire)()
        self.start_null_sink(sound)

    # -- the commands
    def start(self):
        sound = self.options.get("SERVICES_SOUND") or "pulseaudio"
        if self.options.get("SERVICES_NO_SOUND"):
            sound = "none"
        if sound not in SOUND_SERVERS:
            raise BadOption(f"services: SERVICES_SOUND={sound} is none of {', '.join(SOUND_SERVERS)}")
        display_kind = self.options.get("SERVICES_DISPLAY") or "x11"
        if display_kind not in DISPLAYS:
            raise BadOption(f"services: SERVICES_DISPLAY={display_kind} is none of {', '.join(DISPLAYS)}")
        self.stop()  # whatever an earlier start in DIR left running
        with open(os.path.join(self.dir, "sound"), "w") as f:
            f.write(sound + "\n")
        os.makedirs(self.rt, exist_ok=True)
        os.chmod(self.rt, 0o700)
        # Clients that fall back from the sound server to ALSA find no device at all, and so never
        # reach the sound card of a desktop the tests run in.
        open(os.path.join(self.dir, "alsa.conf"), "w").close()
        bus = "disabled:"
        if self.options.get("SERVICES_DBUS"):
            self.begin("the private session bus (dbus-daemon)", "bus.log")
            bus = self.start_bus("bus")
        if display_kind == "x11":
            display = self.start_x()
            if not self.options.get("SERVICES_NO_WM"):
                self.start_wm(display, bus)
            display_env = {"DISPLAY": display}
        else:
            display_env = {"wayland": self.start_sway, "gnome": self.start_gnome, "kde": self.start_kde}[display_kind]()
            display_env["QT_QPA_PLATFORM"] = "wayland"
        self.start_sound(sound)
        envfile.write(self.dir, {**display_env, "PULSE_SERVER": self.server, "XDG_RUNTIME_DIR": self.rt,
                                 "PIPEWIRE_RUNTIME_DIR": self.rt, "PIPEWIRE_REMOTE": "pipewire-0",
                                 "DBUS_SESSION_BUS_ADDRESS": bus, "ALSA_CONFIG_PATH": f"{self.dir}/alsa.conf",
                                 "SERVICES_DIR": self.dir})

    def stop(self):
        # PulseAudio was started with --disallow-exit (clients must not end it), so it is signalled
        # like the rest.
        for key in ALL_KEYS:
            self.end_process(key)
        envfile.remove(self.dir)

    def kill_sound(self):
        for key in SOUND_KEYS:
            self.end_process(key, signal.SIGKILL)

    def restart_sound(self):
        with open(os.path.join(self.dir, "sound")) as f:
            self.start_sound(f.read().strip())


def failed_start(supervisor, start):
    """Runs a start; when a step fails, stops everything and answers the one line that says so."""
    try:
        start()
        return None
    except StartFailed:
        pass
    except BadOption:
        raise
    except Exception as e:  # a step that broke in an unforeseen way is still a failed step
        with open(supervisor.log or os.path.join(supervisor.dir, "services.log"), "a") as log:
            log.write(f"services: {e!r}\n")
    supervisor.stop()
    return f"services: {supervisor.step} failed to start (see {supervisor.log})"


def main(argv):
    commands = ("start", "stop", "run", "kill-sound", "start-sound")
    if len(argv) < 2 or argv[0] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    command, supervisor = argv[0], Supervisor(argv[1])
    if command == "stop":
        supervisor.stop()
    elif command == "kill-sound":
        supervisor.kill_sound()
    elif command in ("start", "start-sound", "run"):
        if command == "run" and len(argv) < 3:
            print("services: run DIR COMMAND [ARG...]", file=sys.stderr)
            return 2
        try:
            start = supervisor.restart_sound if command == "start-sound" else supervisor.start
            failure = failed_start(supervisor, start)
        except BadOption as e:
            print(e, file=sys.stderr)
            return 2
        if failure:
            print(failure, file=sys.stderr)
            return 1
        if command == "run":
            env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
            env.update(envfile.read(supervisor.dir))
            try:
                return subprocess.run(argv[2:], env=env).returncode
            except OSError as e:
                print(f"services: {argv[2]}: {e.strerror}", file=sys.stderr)
                return 127
            finally:
                supervisor.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
