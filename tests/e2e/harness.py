"""The old name of the desktop package's layout and pixel helpers, kept for the comparison and sound
benches (bench/compare, bench/sound) until they import the desk package themselves; nothing else
uses it. It finds the package beside this folder, as those benches run without PYTHONPATH."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from desk.layout import RATE, SKIN_SIZE, TITLE_LABELS, TRACK_FILES, WINDOW_POS  # noqa: E402
from desk.pixels import center, load_mask, skin_point  # noqa: E402

__all__ = ["RATE", "SKIN_SIZE", "TITLE_LABELS", "TRACK_FILES", "WINDOW_POS", "center", "load_mask", "skin_point"]
