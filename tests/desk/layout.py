"""What the source says about the program, read from the files the build uses rather than typed
again: the main window's layout, the album's catalogue, the output rate and the app id."""

import os
import re
from xml.etree import ElementTree

from desk.project import SOURCE


def _read_layout(path):
    """The main window's place on the screen and its controls' rectangles (client coordinates:
    left, top, width, height) by object name, from the layout file the program is built from."""
    form = ElementTree.parse(path).getroot().find("widget")
    place = tuple(int(form.find(f"property[@name='{side}']/number").text) for side in ("Left", "Top"))
    controls = {}
    for widget in form.findall("widget"):
        rect = widget.find("property[@name='geometry']/rect")
        if rect is not None and widget.get("class") != "TTransImage":  # the skin picture itself
            controls[widget.get("name")] = tuple(int(rect.find(k).text) for k in ("x", "y", "width", "height"))
    return place, controls


# Where things are on the main window, as its layout places them.
WINDOW_POS, CONTROLS = _read_layout(os.path.join(SOURCE, "ui", "Unit1.ui"))
SKIN_SIZE = (640, 480)
TITLE_LABELS = [CONTROLS[f"Label{n}"] for n in range(1, 11)]
LBL_SONG, LBL_TRACKER, LBL_SIZE, LBL_FORMAT, LBL_TIME = (
    CONTROLS[name] for name in ("lbl_song", "lbl_tracker", "lbl_size", "lbl_format", "lbl_time"))
LBL_CLOSE, LBL_INFO, LBL_COVER = (CONTROLS[name] for name in ("lbl_close", "lbl_info", "lbl_cover"))
LEFTLEVEL, RIGHTLEVEL, SPECTRUM, SLIDER = (
    CONTROLS[name] for name in ("leftlevel", "rightlevel", "VrSpectrum1", "VrSlider1"))
ALL_CONTROLS = list(CONTROLS.values())


def _read_catalogue(path):
    """The album's songs in order, as the player's catalogue lists them: (title, composer, file)."""
    with open(path, encoding="utf-8") as source:
        text = r'"((?:[^"\\]|\\.)*)"'  # a C string; the group holds what lies between its quotes
        entries = re.findall(r"\{(\d+), " + ", ".join([text] * 6) + r"\}", source.read())
    songs = sorted((int(n), title, composer, name) for n, title, composer, _, _, _, name in entries)
    if not songs or [n for n, *_ in songs] != list(range(1, len(songs) + 1)):
        raise ValueError(f"the catalogue in {path} is not numbered 1..N")
    return [tuple(rest) for _, *rest in songs]


CATALOGUE = _read_catalogue(os.path.join(SOURCE, "player", "TrackCatalogue.cpp"))
TRACK_FILES = [name for _, _, name in CATALOGUE]


def _read_output_rate(path):
    """The player's output rate (frames per second), from the one header that defines it."""
    with open(path, encoding="utf-8") as header:
        return int(re.search(r"kOutputRate = (\d+);", header.read()).group(1))


# What the program plays at; the services' sinks run at it too, so recordings need no resampling.
RATE = _read_output_rate(os.path.join(SOURCE, "player", "OutputRate.h"))


def _read_app_id(path):
    """The program's app id (desktop entry, AppStream, Wayland, media controls), where the build sets it."""
    with open(path, encoding="utf-8") as lists:
        return re.search(r"set\(HOLLOW_APP_ID (\S+)\)", lists.read()).group(1)


APP_ID = _read_app_id(os.path.join(SOURCE, "CMakeLists.txt"))
