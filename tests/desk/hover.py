"""Sweeping the pointer over the main window's title labels and its bare skin, as a restless hand
does: each crossing repaints a label over the skin."""

import time

from desk.layout import TITLE_LABELS
from desk.pixels import center, load_mask, skin_point


def hover_labels(desktop, origin, seconds=2.0):
    """Moves the pointer at once (desktop.warp) between each title label and the bare skin, every
    30 ms, for seconds; origin is the main window's place on the screen."""
    labels = [center(rect, origin=origin) for rect in TITLE_LABELS]
    skin = center((*skin_point(load_mask()), 0, 0), origin=origin)
    start = time.monotonic()
    i = 0
    while time.monotonic() - start < seconds:
        desktop.warp(*(labels[i % len(labels)] if i % 2 == 0 else skin))
        i += 1
        time.sleep(0.03)
