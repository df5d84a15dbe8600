"""Reading text off the screen by the shapes of its glyphs: a label against its bare skin, a message
box's line against candidate texts drawn in the desktop's font."""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from desk.layout import WINDOW_POS
from desk.pixels import crop


def text_mask(shot, rect, skin, origin=WINDOW_POS, threshold=70):
    """Pixels of a label that differ clearly from the bare skin: its drawn text, cropped tight."""
    x, y, w, h = rect
    diff = np.abs(crop(shot, rect, origin).astype(np.int16) - skin[y:y + h, x:x + w]).max(axis=2)
    m = diff > threshold
    if not m.any():
        return m[:0, :0]
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def mask_similarity(a, b):
    """Overlap of two cropped text masks (1.0 = same glyphs in the same places)."""
    if a.size == 0 or b.size == 0:
        return 0.0
    h, w = max(a.shape[0], b.shape[0]), max(a.shape[1], b.shape[1])
    pa = np.zeros((h, w), bool)
    pb = np.zeros((h, w), bool)
    pa[:a.shape[0], :a.shape[1]] = a
    pb[:b.shape[0], :b.shape[1]] = b
    return float((pa & pb).sum()) / float((pa | pb).sum())


def tight(m):
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1] if ys.size else m[:0, :0]


def shifted_similarity(a, b):
    """mask_similarity, allowing the two to be off by a pixel either way."""
    best = 0.0
    hh, ww = max(a.shape[0], b.shape[0]) + 2, max(a.shape[1], b.shape[1]) + 2
    pa = np.zeros((hh, ww), bool)
    pa[1:1 + a.shape[0], 1:1 + a.shape[1]] = a
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            pb = np.zeros((hh, ww), bool)
            pb[1 + dy:1 + dy + b.shape[0], 1 + dx:1 + dx + b.shape[1]] = b
            best = max(best, float((pa & pb).sum()) / float((pa | pb).sum()))
    return best


def read_message(client, candidates, font="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
    """Which of the candidate texts a message box shows: the box's text line (dark on light,
    right of the icon, above the button) against each candidate drawn in the desktop's sans font.
    Returns the best candidate and every candidate's score."""
    dark = np.asarray(Image.fromarray(client).convert("L")) < 128
    area = dark[:int(dark.shape[0] * 0.6), 48:]
    rows = area.any(axis=1)
    # The text line is the tallest run of rows holding dark pixels.
    runs, start = [], None
    for y, on in enumerate(list(rows) + [False]):
        if on and start is None:
            start = y
        elif not on and start is not None:
            runs.append((start, y))
            start = None
    if not runs:
        return None, {}, dark[:0, :0]
    y0, y1 = max(runs, key=lambda r: (area[r[0]:r[1]].sum(), r[1] - r[0]))
    text = tight(area[y0:y1])
    scores = {}
    for candidate in candidates:
        best = 0.0
        for size in range(9, 17):
            im = Image.new("L", (600, 60), 255)
            ImageDraw.Draw(im).text((5, 5), candidate, font=ImageFont.truetype(font, size), fill=0)
            best = max(best, shifted_similarity(text, tight(np.asarray(im) < 128)))
        scores[candidate] = round(best, 3)
    return max(scores, key=scores.get), scores, text


def ends_with_full_stop(text):
    """Whether a text line's mask ends in a dot: a last glyph, apart from the rest, small and low."""
    cols = text.any(axis=0)
    x = len(cols) - 1
    while x >= 0 and cols[x]:
        x -= 1
    if x < 0:
        return False
    glyph = text[:, x + 1:]
    ys = np.nonzero(glyph.any(axis=1))[0]
    return glyph.shape[1] <= 3 and ys.size <= 3 and ys.min() >= text.shape[0] * 0.6
