"""Reading screenshots of the main window: where its controls are, what the skin shows bare, and
which pixels a label, meter or the slider lit."""

import os

import numpy as np
from PIL import Image

from desk.layout import ALL_CONTROLS, WINDOW_POS
from desk.project import RESOURCES


def center(rect, dx=0, dy=0, origin=WINDOW_POS):
    """Screen point at the middle of a control (client rectangle) of a window at origin."""
    x, y, w, h = rect
    return (origin[0] + x + w // 2 + dx, origin[1] + y + h // 2 + dy)


def skin_point(mask, margin=10):
    """A point of the bare skin (client coordinates): inside the outline, away from every control."""
    free = mask.copy()
    for x, y, w, h in ALL_CONTROLS:
        free[max(0, y - margin):y + h + margin, max(0, x - margin):x + w + margin] = False
    # Keep away from the outline's edge too, then take the free point nearest the window's middle.
    inner = free.copy()
    for dy in (-margin, margin):
        inner &= np.roll(mask, dy, axis=0)
    for dx in (-margin, margin):
        inner &= np.roll(mask, dx, axis=1)
    ys, xs = np.nonzero(inner)
    i = int(np.argmin((xs - 320) ** 2 + (ys - 240) ** 2))
    return int(xs[i]), int(ys[i])


def text_colour(shot, rect, skin, origin=WINDOW_POS):
    """Mean colour of the clearly drawn text pixels of a label."""
    x, y, w, h = rect
    region = crop(shot, rect, origin).astype(np.int16)
    diff = np.abs(region - skin[y:y + h, x:x + w]).max(axis=2)
    strong = region[diff > 100]
    return tuple(int(v) for v in strong.mean(axis=0)) if len(strong) else None


def thumb_x(region):
    """Centre column of the slider's thumb (white/silver columns) in a slider-sized region."""
    bright = (region[1:-1].astype(int).min(axis=2) >= 180).sum(axis=0)
    cols = np.nonzero(bright >= 4)[0]
    return float(cols.mean()) if cols.size else None


def load_mask():
    """The outline as a boolean array (True = visible), from the mask's pixel colours."""
    img = Image.open(os.path.join(RESOURCES, "mask.bmp")).convert("RGB")
    a = np.asarray(img)
    return (a == 0).all(axis=2)


def load_skin():
    return np.asarray(Image.open(os.path.join(RESOURCES, "skin.bmp")).convert("RGB")).astype(np.int16)


def crop(img, rect, origin=WINDOW_POS):
    """Part of a screenshot (numpy HxWx3) given in client coordinates of a window at origin."""
    x, y, w, h = rect
    return img[origin[1] + y:origin[1] + y + h, origin[0] + x:origin[0] + x + w]


def lit_pixels(region):
    """Pixels of a meter region showing a lit segment (lime/yellow/red/ramp colours, maroon marker)."""
    r, g, b = region[..., 0].astype(int), region[..., 1].astype(int), region[..., 2].astype(int)
    return int((((r > 100) | (g > 100)) & (b < 80)).sum())
