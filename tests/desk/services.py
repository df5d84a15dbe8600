"""Private desktop services (display, sound server, buses) for tests, benches and the headless play
command, started in a folder of their own; the environment their clients need is written to
FOLDER/env and read back here."""

import os
import subprocess

from desk.project import SOURCE
from desk.waits import run_command

COMMAND = os.path.join(SOURCE, "scripts", "services")
# Which sound server the desktops run: pulseaudio or pipewire.
SOUND_SERVER = os.environ.get("HOLLOW_E2E_SOUND", "pulseaudio")


def read_env(folder):
    """The environment a started set gives its clients, from FOLDER/env."""
    out = {}
    with open(os.path.join(folder, "env")) as f:
        for line in f:
            k, v = line.replace("export ", "", 1).strip().split("=", 1)
            out[k] = v
    return out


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
    return read_env(folder)


def stop_services(folder):
    run_command([COMMAND, "stop", folder], timeout=60)


def kill_sound(folder):
    """Kills the sound server at once, as a crash would."""
    run_command([COMMAND, "kill-sound", folder], timeout=60)


def start_sound_command(folder):
    """The command that starts the sound server of a set again, on the same sockets."""
    return [COMMAND, "start-sound", folder]
