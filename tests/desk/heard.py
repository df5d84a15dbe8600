"""When a sound is heard: the first audible sample after a moment, in a recording whose frames lie on
the monotonic clock (SoundMonitor.frames_and_start), and where a song, rendered offline by
openmpt123 as the player renders it, starts in such a recording after a click on its title."""

import os
import shutil
import subprocess
import time
import wave

import numpy as np

from desk.layout import RATE, TITLE_LABELS
from desk.pixels import center
from desk.waits import wait_until

AUDIBLE = 100  # of 32768: about -50 dBFS
CLICK_SONGS = [3, 5, 3, 5, 3, 5]  # the titles clicked, in turn: every click changes the song


def first_audible_after(samples, offset, t0):
    first = max(0, int((t0 - offset) * RATE))
    loud = np.nonzero(np.abs(samples[first:].astype(np.int32)).max(axis=1) > AUDIBLE)[0]
    return offset + (first + loud[0]) / RATE if loud.size else None


def wait_first_sound(rec, t0, timeout, proc=None):
    """When the first audible sample after t0 arrived, or None if none did within timeout s (or
    the process ended)."""
    heard = None
    while heard is None and time.monotonic() < t0 + timeout and (proc is None or proc.poll() is None):
        time.sleep(0.05)
        samples, offset = rec.frames_and_start()
        if offset is not None:
            heard = first_audible_after(samples, offset, t0)
    return heard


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


def heard_after(rec, template, asked):
    """[ms from `asked` to where the song rendered in `template` starts in the recording], or []
    when it cannot be located there."""
    samples, offset = rec.frames_and_start()
    mono = samples.astype(np.float64).mean(axis=1)
    at = int((asked - offset) * RATE)
    start, score = locate(mono, template, at - RATE // 10, at + RATE // 2)
    if start is None or score <= 0.6:
        return []
    # The song starts where the render's first audible sample lands in the recording.
    return [(offset + start / RATE - asked) * 1000]


def click_changes(desktop, origin, rec, renders):
    """Click -> new song heard, in ms, for each click that could be located in the recording."""
    found = []
    for song in CLICK_SONGS:
        desktop.warp(*center(TITLE_LABELS[song - 1], origin=origin))
        time.sleep(0.25)
        clicked = desktop.stamped_click()
        time.sleep(1.2)
        found += heard_after(rec, renders[song], clicked)
    return found


def window_origin(desktop, pid):
    """Where the player's main window lies on the screen, once it is shown."""
    w = wait_until(lambda: desktop.main_window(pid), 30, what="the player's main window")
    return w["x"], w["y"]
