"""Starting and stopping private desktop services (display, sound server, buses; desk.supervisor runs
them) from a test or a bench, each set in a folder of its own, through scripts/services as a
developer would."""

import os
import subprocess

from desk import envfile
from desk.project import SOURCE
from desk.supervisor import Supervisor
from desk.waits import run_command

COMMAND = os.path.join(SOURCE, "scripts", "services")
# Which sound server the desktops run: pulseaudio or pipewire.
SOUND_SERVER = os.environ.get("HOLLOW_E2E_SOUND", "pulseaudio")


def start_services(folder, options=None, env=None):
    """Starts a private set of services in folder and answers the environment it gives its clients.
    A failed start raises with the line naming the step and its log."""
    run_env = dict(os.environ if env is None else env)
    run_env.pop("WAYLAND_DISPLAY", None)
    run_env.update(options or {})
    done = subprocess.run([COMMAND, "start", folder], env=run_env, timeout=120, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise AssertionError(done.stderr.strip() or f"scripts/services start ended with {done.returncode}")
    return envfile.read(folder)


def stop_services(folder):
    run_command([COMMAND, "stop", folder], timeout=60)


def service_pid(folder, key):
    """The pid of one service of a started set (key as its pid file names it: xvfb, sway, gnome-shell,
    kwin, pulseaudio, ...), or None when that service is not running."""
    return Supervisor(folder).ours(key)


def kill_sound(folder):
    """Kills the sound server at once, as a crash would."""
    run_command([COMMAND, "kill-sound", folder], timeout=60)


def start_sound_command(folder):
    """The command that starts the sound server of a set again, on the same sockets."""
    return [COMMAND, "start-sound", folder]
