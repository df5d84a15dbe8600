"""The program as a screen reader meets it: the accessibility bus a desktop starts, the tree read
over AT-SPI, songs played, windows opened and the program ended through the controls' actions."""

import os
import subprocess
import time
import warnings

import numpy as np

from desk.layout import LBL_CLOSE, RATE, SLIDER, TITLE_LABELS
from desk.project import SOURCE
from desk.sound import best_normalised_correlation, reference_render
from desk.testcase import E2ETestCase
from desk.waits import wait_until

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The main window's controls in the order it lists them; the song details (None) are named by
# what they show, which the test reads from the song list.
MAIN_CHILDREN = [("list", "Songs"), ("label", None), ("label", None), ("label", None), ("label", None),
                 ("label", None), ("image", "Spectrum"), ("progress bar", "Left level"),
                 ("progress bar", "Right level"), ("slider", "Song position"), ("push button", "Info"),
                 ("push button", "Cover"), ("push button", "Exit")]


def _title_captions():
    """The ten titles as the main window's layout captions them."""
    from xml.etree import ElementTree
    form = ElementTree.parse(os.path.join(SOURCE, "ui", "Unit1.ui")).getroot().find("widget")
    return [form.find(f"widget[@name='Label{n}']/property[@name='text']/string").text for n in range(1, 11)]


TITLES = _title_captions()


class AccessibilityTest(E2ETestCase):
    DBUS = True  # the accessibility bus is found through the session bus, as on a desktop

    def start_accessibility_bus(self):
        """Starts the accessibility bus as a desktop with assistive technology on does, and
        points this process's AT-SPI client at it; answers its address."""
        log = open(os.path.join(self.artifacts, "at-spi-bus-launcher.log"), "wb")
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately", "--a11y=1"], env=self.desktop.env,
                                    stdout=log, stderr=log, stdin=subprocess.DEVNULL)

        def stop():
            launcher.terminate()
            try:
                launcher.wait(10)
            except subprocess.TimeoutExpired:
                launcher.kill()
                launcher.wait()
            log.close()
        self.addCleanup(stop)

        def address():
            done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.desktop.env,
                                  capture_output=True, text=True)
            return done.returncode == 0 and done.stdout.strip()
        bus = wait_until(address, 20, what="the accessibility bus")
        # The client library connects once per process, on first use, from these.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.desktop.env[key]
        os.environ["AT_SPI_BUS_ADDRESS"] = bus
        return bus

    def test_a_screen_reader_finds_plays_opens_and_ends_everything(self):
        self.start_accessibility_bus()
        warnings.simplefilter("ignore", DeprecationWarning)  # pyatspi's own calls into Atspi
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi

        events = []

        def heard(event):
            events.append((time.monotonic(), event.type, event.source.name, event.detail1, event.any_data))
        pyatspi.Registry.registerEventListener(heard, "object:state-changed:selected",
                                               "object:property-change:accessible-name")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, heard, "object:state-changed:selected",
                        "object:property-change:accessible-name")

        def pump_until(predicate, timeout, what):
            def step():
                while GLib.MainContext.default().iteration(False):
                    pass
                return predicate()
            return wait_until(step, timeout, what=what)

        start = time.monotonic()
        monitor = self.desktop.record("sink")
        player = self.launch()
        self.wait_main_window(player)
        self.wait_playing(monitor, start)

        def app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.get_process_id() == player.pid:
                    return a
            return None
        application = pump_until(app, 20, "the program on the accessibility bus")

        def frame(name):
            for i in range(application.childCount):
                w = application.getChildAtIndex(i)
                if w.getRoleName() == "frame" and w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
                    return w
            return None
        main = pump_until(lambda: frame("Hollowdisk"), 20, "the main window's frame")
        tree = [describe(main)]

        # The main window: every control named, with its role, in reading order.
        children = [main.getChildAtIndex(i) for i in range(main.childCount)]
        self.assertEqual(len(children), len(MAIN_CHILDREN), [c.name for c in children])
        self.assertEqual([(c.getRoleName(), None if expected is None else c.name)
                          for c, (_, expected) in zip(children, MAIN_CHILDREN)], MAIN_CHILDREN)
        songs, details, spectrum, levels, slider, buttons = (children[0], children[1:6], children[6],
                                                            children[7:9], children[9], children[10:])
        for c in children:
            tree.append("  " + describe(c))
            self.assertFalse(c.getState().contains(pyatspi.STATE_FOCUSABLE), f"{c.name} takes the focus")
        items = [songs.getChildAtIndex(i) for i in range(songs.childCount)]
        tree[2:2] = ["    " + describe(i) for i in items]
        self.assertEqual([(i.getRoleName(), i.name) for i in items], [("list item", t) for t in TITLES])
        for item in items:
            self.assertEqual(actions(item), ["Press"], item.name)
            self.assertTrue(item.getState().contains(pyatspi.STATE_SELECTABLE), item.name)
        # The first song started by itself: its item is the selected one, its details are shown.
        self.assertEqual([i.name for i in items if i.getState().contains(pyatspi.STATE_SELECTED)], [TITLES[0]])
        self.assertEqual(details[0].name, TITLES[0])
        self.assertTrue(all(d.name for d in details), [d.name for d in details])
        for button in buttons:
            self.assertEqual(actions(button), ["Press"], button.name)
        for level in levels:
            value = level.queryValue()
            self.assertEqual((value.minimumValue, value.maximumValue), (0, 100), level.name)
            self.assertTrue(0 <= value.currentValue <= 100, (level.name, value.currentValue))
        value = slider.queryValue()
        self.assertEqual(value.minimumValue, 0)
        self.assertGreater(value.maximumValue, 0, "the slider's range is the song's orders")
        self.assertTrue(0 <= value.currentValue <= value.maximumValue, value.currentValue)
        self.assertEqual(actions(spectrum), [])
        # Where a control says it is, there it is on the skin.
        origin = self.origin(player)
        for child, rect in ((items[2], TITLE_LABELS[2]), (buttons[2], LBL_CLOSE), (slider, SLIDER)):
            extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                             (origin[0] + rect[0], origin[1] + rect[1], rect[2], rect[3]), child.name)

        # Song 3 through its item's action: heard, and told by its item's selection and the song
        # label's new name.
        del events[:]
        pressed = time.monotonic()
        items[2].queryAction().doAction(0)
        pump_until(lambda: [e for e in events if e[1] == "object:state-changed:selected" and e[2] == TITLES[2]
                            and e[3] == 1], 10, what="song 3's item to be selected")
        pump_until(lambda: [e for e in events if e[1] == "object:state-changed:selected" and e[2] == TITLES[0]
                            and e[3] == 0], 10, what="song 1's item to be deselected")
        pump_until(lambda: [e for e in events if e[1] == "object:property-change:accessible-name"
                            and e[2] == TITLES[2]], 10, what="the song label to be renamed")
        self.assertEqual([i.name for i in items if i.getState().contains(pyatspi.STATE_SELECTED)], [TITLES[2]])
        self.assertEqual(details[0].name, TITLES[2])
        time.sleep(5)
        votes = songs_heard(monitor.samples(since=pressed + 0.5))
        self.assertTrue(votes and max(votes, key=votes.get) == 3 and votes[3] >= 3,
                        f"song 3 is not what plays (stretches found in each song: {votes})")
        # Nothing read aloud came at the tick's pace: one song change, a handful of events.
        self.assertLess(len(events), 12, events)

        # Info and Cover through their buttons: the link and the picture.
        buttons[0].queryAction().doAction(0)
        info = pump_until(lambda: frame("Info"), 10, what="the Info window")
        tree.append(describe(info))
        links = [c for c in walk(info) if c.getRoleName() == "link"]
        self.assertEqual([l.name for l in links], ["Varnok Hollow"])
        self.assertEqual(actions(links[0]), ["Press"])
        self.assertTrue(links[0].description.startswith(("http://", "https://")), links[0].description)
        self.assertIn(("text", "readme.nfo"), [(c.getRoleName(), c.name) for c in walk(info)])
        tree.extend("  " + describe(c) for c in walk(info))
        buttons[1].queryAction().doAction(0)
        cover = pump_until(lambda: frame("Cover"), 10, what="the Cover window")
        tree.append(describe(cover))
        pictures = [c for c in walk(cover) if c.getRoleName() == "image"]
        self.assertEqual([p.name for p in pictures], ["Cover"])
        # Qt's bridge gives no image interface of its own: the description and the extents say it.
        self.assertIn("ORV", pictures[0].description)
        extents = pictures[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.width, extents.height), (409, 529))
        tree.append("  " + describe(pictures[0]) + f" — {pictures[0].description}")
        with open(os.path.join(self.artifacts, "tree.txt"), "w") as f:
            f.write("\n".join(tree) + "\n")

        # "Exit" ends the program as its click does.
        buttons[2].queryAction().doAction(0)
        self.assertEqual(player.wait(20), 0)


def songs_heard(recording, stretch=0.4):
    """Which songs a recording is made of, counted in short stretches: each stretch is looked up
    in a clean render of every song's beginning (desk.sound's lookup) and counts for the song it
    matches at 0.95 or better. Stretches are cut between dropouts (runs of exact silence over
    5 ms, which a machine under load puts into any recording), so that a busy machine's gaps do
    not hide what was played. Answers {song: stretches}."""
    size = int(stretch * RATE)
    silent = np.concatenate([[False], recording == 0, [False]]).astype(np.int8)
    edges = np.flatnonzero(np.diff(silent))
    gaps = [(a, b) for a, b in zip(edges[::2], edges[1::2]) if b - a > RATE // 200]
    starts = [0] + [b for _, b in gaps]
    ends = [a for a, _ in gaps] + [len(recording)]
    seconds = len(recording) / RATE
    references = {song: reference_render(song, int(seconds + 3)) for song in range(1, 11)}
    votes = {}
    for start, end in zip(starts, ends):
        for at in range(start, end - size + 1, size):
            piece = recording[at:at + size]
            if np.abs(piece).max() < 0.003:
                continue  # a quiet stretch tells nothing
            limit = int(at + size + 1.5 * RATE)
            scores = {song: best_normalised_correlation(piece, ref[:limit]) for song, ref in references.items()}
            best = max(scores, key=scores.get)
            if scores[best] >= 0.95:
                votes[best] = votes.get(best, 0) + 1
    return votes


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        yield child
        yield from walk(child)


def describe(node):
    """One line as a screen reader's flat review would speak it: name, role, state and value."""
    import pyatspi
    words = [node.name or "(no name)", node.getRoleName()]
    state = node.getState()
    if state.contains(pyatspi.STATE_SELECTED):
        words.append("selected")
    try:
        value = node.queryValue()
        words.append(f"{value.currentValue:g} of {value.minimumValue:g}..{value.maximumValue:g}")
    except NotImplementedError:
        pass
    names = actions(node)
    if names:
        words.append("actions " + ", ".join(names))
    return ", ".join(words)


if __name__ == "__main__":
    import unittest
    unittest.main()
