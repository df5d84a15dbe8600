"""The program under test, started on a private desktop in a scratch copy of the album."""

import os
import shutil
import subprocess
import tempfile
import time

from desk.project import ALBUM, PROGRAM, SLOW


class Player:
    """The program, started in a scratch folder holding a copy of the album."""

    def __init__(self, desktop, artifacts, missing=(), readme=True, extra_env=None, program=PROGRAM,
                 album=ALBUM, in_place=False):
        if not program or not os.access(program, os.X_OK):
            raise AssertionError(f"program not built: {program!r}")
        self.program = program
        self.in_place = in_place
        self.folder = album if in_place else tempfile.mkdtemp(prefix="hd-album-")
        for f in [] if in_place else os.listdir(album):
            if f in missing or (f == "readme.nfo" and not readme):
                continue
            shutil.copy2(os.path.join(album, f), self.folder)
        self.env = dict(desktop.env)
        self.env["QT_QPA_PLATFORM"] = desktop.platform
        self.env.update(extra_env or {})
        self.stdout_path = os.path.join(artifacts, "stdout.txt")
        self.stderr_path = os.path.join(artifacts, "stderr.txt")
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = None

    def start(self):
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.program], cwd=self.folder, env=self.env, stdout=self._out,
                                     stderr=self._err, stdin=subprocess.DEVNULL)
        self.pid = self.proc.pid
        return self

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout * SLOW:.0f} s")

    def stderr(self):
        self._err.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()
        if not self.in_place:
            shutil.rmtree(self.folder, ignore_errors=True)
