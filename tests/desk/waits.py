"""Waiting for what is expected, and running a command to its end, with failures that show why."""

import subprocess
import time

from desk.project import SLOW


def wait_until(predicate, timeout, interval=0.05, what="condition"):
    """Polls predicate until it answers something truthy; returns that answer or raises."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout * SLOW:.1f} s waiting for {what}")
        time.sleep(interval)


def tail(text, limit=4000):
    if text is None:
        return ""
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    return text if len(text) <= limit else "..." + text[-limit:]


def run_command(args, timeout=120, **kw):
    """Runs a command to its end and answers it; a failure raises with the command, its exit code and
    all it printed on stdout and stderr."""
    args = [str(a) for a in args]
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout * SLOW, **kw)
    except subprocess.TimeoutExpired as e:
        raise AssertionError(f"`{' '.join(args)}` did not end within {timeout * SLOW:.0f} s\n"
                             f"--- its stdout:\n{tail(e.stdout)}\n--- its stderr:\n{tail(e.stderr)}") from None
    if done.returncode != 0:
        raise AssertionError(f"`{' '.join(args)}` exited with {done.returncode}\n"
                             f"--- its stdout:\n{tail(done.stdout)}\n--- its stderr:\n{tail(done.stderr)}")
    return done
