#!/usr/bin/env python3
"""What the chat-road tests share: a running Velmora.exe driven through its
real window, stand-in games, and a way to know that a game's log is final.

A log is read only once an end marker ("=", a real key typed after the keys
under test) has arrived. The markup for an Enter release is injected from
inside the hook call for that release, so it is queued ahead of any key typed
afterwards; once the marker is in the log, nothing the Enters could still
cause is missing, and a check that nothing was typed needs no waiting."""

import re
import time
import unittest

import wine_session

# The chat colours the game understands, written out here rather than read
# from the program, so a wrong or missing name in the program cannot also
# change what the tests accept.
PALETTE_NAMES = (
    "red", "orange", "yellow", "green", "blue", "indigo", "violet", "black", "white",
    "magenta", "darkmagenta", "cyan", "darkcyan", "cornflowerblue", "gray", "lightgray",
    "darkgray", "darkgreen", "pink",
)
PINK_INDEX = 18

FORM_CLASS = "VelmoraForm1"
ID_SELECT_ALL = 101     # 全选
ID_SELECT_NONE = 102    # 全不选
ID_PICK = 115           # hidden label holding the current pick
ID_FIRST_BOX = 200      # check box of palette index i is 200 + i
BOX_IDS = tuple(range(ID_FIRST_BOX, ID_FIRST_BOX + len(PALETTE_NAMES)))

MARKUP = re.compile(r"\^([^;^]*);")
END_KEY = "equal"
END_CHAR = "="

# The watch looks at the foreground window every 100 ms; the Wine notes ask
# for a few hundred milliseconds after a focus change before keys are sent,
# so the hook has been installed (or removed) by then.
WATCH_SETTLE_SECONDS = 0.5


def markup_names(text):
    return MARKUP.findall(text)


def bring_to_front(session, title, timeout=40.0):
    """session.focus(title) with the longer patience these tests need."""
    return session.focus(title, timeout=timeout)


class Velmora:
    """A running Velmora.exe and its main window."""

    def __init__(self, session, proc):
        self.session = session
        self.proc = proc

    @classmethod
    def start(cls, session, timeout=30.0):
        proc = session.start_velmora()

        def shown():
            if proc.poll() is not None:
                raise wine_session.SessionError("Velmora.exe exited with %s" % proc.returncode)
            window = session.probe("window", FORM_CLASS)
            return window.get("found") and window.get("visible")
        session.wait_until(shown, timeout, what="the Velmora window")
        velmora = cls(session, proc)
        # The picker fills the pick on its first tick; until then an Enter
        # would rightly type nothing.
        session.wait_until(velmora.pick, timeout, what="Velmora's first pick")
        return velmora

    def running(self):
        return self.proc.poll() is None

    def controls(self):
        found = self.session.probe("controls", FORM_CLASS)
        if not found.get("found"):
            raise AssertionError("the Velmora window is gone")
        return {c["id"]: c for c in found["controls"]}

    def checked_boxes(self):
        return {i for i, c in self.controls().items() if i in BOX_IDS and c["check"] == 1}

    def pick(self):
        return self.controls()[ID_PICK]["text"]

    def click(self, control_id):
        """Clicks the control with the real X pointer, as a user would."""
        rect = self.controls()[control_id]["screen_rect"]
        # Check boxes are clicked on the box, at the left end.
        self.click_at(rect["left"] + min(8, rect["width"] // 2),
                      rect["top"] + rect["height"] // 2)

    def click_close_box(self):
        """Clicks the close box of the title bar Wine draws (no window
        manager runs): a square as tall as the caption, at its right end."""
        window = self.session.probe("window", FORM_CLASS)
        frame, origin = window["window_rect"], window["client_origin"]
        border = origin["x"] - frame["left"]
        caption = origin["y"] - frame["top"] - border
        # Activating the window raises it over any game window covering it.
        bring_to_front(self.session, window["title"])
        self.click_at(frame["right"] - border - caption // 2 - 1,
                      frame["top"] + border + caption // 2)

    def click_at(self, x, y):
        """A real click at screen (x, y), which must show Velmora itself and
        not a window lying over it."""
        own = self.session.probe("window", FORM_CLASS)["x11_window"]
        self.session.xdotool("mousemove", "--sync", x, y)
        under = self.session.xdotool("getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in under.split() if "=" in line)
        if own and int(fields.get("WINDOW", 0)) != own:
            raise AssertionError("Velmora at (%d, %d) is covered by X window %s"
                                 % (x, y, fields.get("WINDOW")))
        self.session.xdotool("click", 1)

    def wait_checked(self, ids, timeout=10.0):
        ids = set(ids)
        self._wait(lambda: self.checked_boxes() == ids, timeout,
                   lambda: "checked boxes %s, expected %s"
                   % (sorted(self.checked_boxes()), sorted(ids)))

    def wait_pick(self, predicate, timeout=10.0, what="the pick"):
        self._wait(lambda: predicate(self.pick()), timeout,
                   lambda: "waiting for %s, the pick stayed %r" % (what, self.pick()))

    def _wait(self, predicate, timeout, describe):
        # The window's state is what the test is about, so a state that never
        # comes is a failure of the program, not of the harness.
        try:
            self.session.wait_until(predicate, timeout)
        except TimeoutError:
            raise AssertionError(describe()) from None

    def select_all(self):
        if self.checked_boxes() != set(BOX_IDS):
            self.click(ID_SELECT_ALL)
            self.wait_checked(BOX_IDS)
        self.wait_pick(lambda p: p in PALETTE_NAMES, what="a pick after 全选")


class RoadChecks:
    """Helpers for a unittest.TestCase that has `self.session`."""

    def start_game(self, title):
        game = self.session.start_game(title)
        self.addCleanup(self._end_game, game)
        return game

    def _end_game(self, game):
        if game.proc.poll() is None:
            try:
                game.close()
            except Exception:
                self.session.stop(game.proc)

    def focus(self, title):
        """Makes `title` the foreground window and gives the watch time to
        react to it."""
        bring_to_front(self.session, title)
        time.sleep(WATCH_SETTLE_SECONDS)

    def end_log(self, game, timeout=20.0):
        """Types the end marker into the focused game and returns its log up
        to the marker, which is then final (see the module's docstring)."""
        before = game.received().count(END_CHAR)
        self.session.key(END_KEY)

        def marked():
            got = game.received()
            return got.count(END_CHAR) == before + 1 and got.endswith(END_CHAR)
        try:
            self.session.wait_until(marked, timeout, interval=0.05, what="the end marker")
        except TimeoutError:
            self.fail("the end marker never arrived; the game has %r" % game.received())
        return game.received()[:-1]

    def assertMarkupRun(self, text, count):
        """text is exactly `count` times "\\r^name;" with palette names."""
        self.assertRegex(text, r"\A(?:\r\^[a-z]+;){%d}\Z" % count)
        for name in markup_names(text):
            self.assertIn(name, PALETTE_NAMES)


class RoadTest(RoadChecks, unittest.TestCase):
    """Base for tests sharing one Velmora across a class; each test gets its
    own stand-in games, closed when it ends."""

    session = None
    velmora = None

    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.attach()
        try:
            cls.velmora = Velmora.start(cls.session)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        if not self.velmora.running():
            self.fail("Velmora.exe ended early with %s" % self.velmora.proc.returncode)
