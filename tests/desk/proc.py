"""What the kernel says about a running process: its memory (/proc/PID/status, smaps) and its
processor time (/proc/PID/stat, and each thread's to the nanosecond)."""

import os

KIB_PER_MIB = 1024.0


def status(pid):
    """Every figure of /proc/PID/status that is a plain number (memory in KiB, Threads), by name."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, rest = line.partition(":")
            parts = rest.split()
            if parts and parts[0].isdigit():
                values[name] = int(parts[0])
    return values


def peak_rss_mib(pid):
    """The most memory the process has held resident so far (VmHWM), in MiB."""
    return status(pid)["VmHWM"] / KIB_PER_MIB


def reset_peak(pid):
    """Starts the peak (VmHWM) over from what is resident now."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def smaps_rollup(pid):
    """The process's memory summed over its mappings (KiB), by name: Rss, Anonymous, ..."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1])
    return values


def mappings(pid):
    """(file, permissions, resident KiB) of every mapping; anonymous ones are named [anon]."""
    rows = []
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if not parts[0].endswith(":") and "-" in parts[0]:
                rows.append([parts[5] if len(parts) > 5 else "[anon]", parts[1], 0])
            elif parts[0] == "Rss:":
                rows[-1][2] = int(parts[1])
    return [tuple(row) for row in rows]


def cpu_seconds(pid, tid=None):
    """Processor time (user + system, seconds) of a process, or of one of its threads."""
    path = f"/proc/{pid}/task/{tid}/stat" if tid else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_times(pid):
    """Each thread's name, processor time (ns, from schedstat) and voluntary sleeps (context switches),
    by thread id; empty once the process is gone. A thread that ends while it is read is left out."""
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
            sleeps = status(f"{pid}/task/{tid}")["voluntary_ctxt_switches"]
        except (FileNotFoundError, ProcessLookupError, KeyError):
            continue
        threads[int(tid)] = (name, cpu_ns, sleeps)
    return threads
