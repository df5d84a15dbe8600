"""The supervisor's bookkeeping, without starting a desktop: which processes stop may signal, and the
env file as the shell and the package read it."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from desk import envfile
from desk.supervisor import Supervisor


def comm(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


class SupervisorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hd-supervisor-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def sleeper(self):
        """A process of no importance, once it runs as sleep (Popen may answer before the exec is done)."""
        proc = subprocess.Popen(["sleep", "60"])
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        deadline = time.monotonic() + 10
        while comm(proc.pid) != "sleep":
            self.assertLess(time.monotonic(), deadline, "sleep never started")
            time.sleep(0.01)
        return proc

    def remember(self, key, pid, comm):
        with open(os.path.join(self.folder, f"{key}.pid"), "w") as f:
            f.write(f"{pid} {comm}\n")

    def test_stop_ends_only_the_processes_it_started(self):
        """A pid file whose number now belongs to another program (a reused pid) is dropped, and that
        program lives on; the process the file really names is ended."""
        stranger, ours = self.sleeper(), self.sleeper()
        self.remember("xvfb", stranger.pid, "Xvfb")
        self.remember("openbox", ours.pid, "sleep")
        Supervisor(self.folder).stop()
        self.assertIsNone(stranger.poll(), "a process that was not ours was signalled")
        self.assertIsNotNone(ours.wait(10), "the process started was not ended")
        self.assertEqual([n for n in os.listdir(self.folder) if n.endswith(".pid")], [])

    def test_env_file_reads_back_as_the_shell_sources_it(self):
        values = {"DISPLAY": ":7", "DBUS_SESSION_BUS_ADDRESS": "unix:path=/tmp/x/bus,guid=0123abcd",
                  "PULSE_SERVER": "unix:/tmp/x/runtime/pulse-native", "SERVICES_DIR": self.folder}
        envfile.write(self.folder, values)
        self.assertEqual(envfile.read(self.folder), values)
        shell = subprocess.run(["sh", "-c", '. "$1/env" && env', "sh", self.folder], env={},
                               capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual({k: v for k, v in (line.split("=", 1) for line in shell) if k in values}, values)


if __name__ == "__main__":
    unittest.main()
