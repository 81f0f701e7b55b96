"""Drives a running Velmora.exe through its real window, and reads what a
stand-in game received; used by the tests, the demo and the load script.

A game's log is read only once an end marker ("=", a real key typed after
the keys under test) has arrived. The markup for an Enter release is injected
from inside the hook call for that release, so it is queued ahead of any key
typed afterwards; once the marker is in the log, nothing the Enters could
still cause is missing, and a check that nothing was typed needs no waiting.
"""

import re

from expected_window import (CHECK_IDS, COLOUR_NAMES, ID_COMMAND1, ID_COMMAND2, ID_LABEL5,
                             ID_TEXT1, WINDOW_CLASS, WINDOW_TITLE)
from road_scenarios import MarkedGame, RoadDriver
from waiting import wait_until, wait_until_or_none
from wine_harness import SessionError, StandinGame

MARKUP = re.compile(r"\^([^;^]*);")
END_KEY = "equal"
END_CHAR = "="



def markup_names(text):
    return MARKUP.findall(text)


def markup_run_pattern(count):
    """Exactly `count` times an Enter followed by "^name;"."""
    return r"\A(?:\r\^[a-z]+;){%d}\Z" % count


def centre(rect):
    return (rect["left"] + rect["width"] // 2, rect["top"] + rect["height"] // 2)


def joined(names):
    return "\r\n".join(names)


class Velmora:
    """A running Velmora.exe and its main window."""

    def __init__(self, session, proc, hwnd):
        self.session = session
        self.proc = proc
        self.hwnd = hwnd

    @classmethod
    def start(cls, session, env=None, timeout=30.0):
        """Starts Velmora.exe and returns once its start is over: the window
        exists while it is still being built, and the first pick shows that
        the picker's timer has run, so the program is in its message loop."""
        proc = session.start_velmora(env=env)
        window = session.find_window(cls=WINDOW_CLASS, title=WINDOW_TITLE, proc=proc,
                                     timeout=timeout)
        velmora = cls(session, proc, window["hwnd"])
        velmora.start_controls = session.wait_until(
            lambda: (lambda c: c if c[ID_LABEL5]["text"] else None)(velmora.controls()),
            timeout, what="Velmora's first pick")
        return velmora

    def running(self):
        return self.proc.poll() is None

    @property
    def name(self):
        return "hwnd:%d" % self.hwnd

    def window(self):
        window = self.session.probe("window", self.name)
        if not window.get("found"):
            raise AssertionError("the Velmora window is gone")
        return window

    def controls(self):
        found = self.session.probe("controls", self.name)
        if not found.get("found"):
            raise AssertionError("the Velmora window is gone")
        return {c["id"]: c for c in found["controls"]}

    @staticmethod
    def checks(controls):
        return [controls[i]["check"] for i in CHECK_IDS]

    def checked_boxes(self):
        return {i for i, c in self.controls().items() if i in CHECK_IDS and c["check"] == 1}

    def pick(self):
        return self.controls()[ID_LABEL5]["text"]

    def focus(self):
        return self.session.focus(WINDOW_TITLE)

    def wait_ticks(self, picks=2):
        """Waits until the picker has drawn a new pick `picks` times (two
        or more): its timer and the watch's tick are on the same 100 ms
        beat, so the watch has looked
        at the window in front since the call, and the window has handled
        the input it got before (a timer message comes only when no input
        waits). Needs two boxes or more checked; with fewer the pick never
        changes and this returns at once."""
        if not self.running() or len(self.checked_boxes()) < 2:
            return
        seen = [self.pick(), 0]

        def drawn_enough():
            pick = self.pick()
            if pick != seen[0]:
                seen[:] = [pick, seen[1] + 1]
            return seen[1] >= picks
        wait_until(drawn_enough, 20, "%d new picks" % picks, interval=0.02)

    # -- the mouse -------------------------------------------------------------------

    def click_at(self, x, y):
        """A real click at screen (x, y), which must land on Velmora itself
        and not on a window lying over it."""
        own = self.window()["x11_window"]
        self.session.move_pointer(x, y)
        under = self.session.pointer()[2]
        if own and under != own:
            raise AssertionError("Velmora at (%d, %d) is covered by X window %s" % (x, y, under))
        self.session.xdotool("click", 1)

    def click(self, control_id, controls=None):
        """Clicks the control with the real X pointer: a check box on its box
        at the left end, anything else in its middle."""
        rect = (controls or self.controls())[control_id]["screen_rect"]
        if control_id in CHECK_IDS:
            self.click_at(rect["left"] + min(8, rect["width"] // 2),
                          rect["top"] + rect["height"] // 2)
        else:
            self.click_at(*centre(rect))

    def click_close_box(self):
        """Clicks the close box of the title bar Wine draws (no window
        manager runs): a square as tall as the caption, at its right end."""
        # Activating the window raises it over any game window covering it.
        self.focus()
        window = self.window()
        frame, origin = window["window_rect"], window["client_origin"]
        border = origin["x"] - frame["left"]
        caption = origin["y"] - frame["top"] - border
        self.click_at(frame["right"] - border - caption // 2 - 1,
                      frame["top"] + border + caption // 2)

    def post_close(self):
        """WM_CLOSE, as the close box sends it."""
        if not self.session.probe("close", self.name)["posted"]:
            raise SessionError("could not post WM_CLOSE to Velmora")

    # -- waiting for the window's state -----------------------------------------------

    def wait_controls(self, predicate, what, timeout=10.0):
        """Reads the controls until predicate(controls) holds; returns them.
        The window's state is what the tests are about, so a state that never
        comes is an AssertionError (a failure of the program)."""
        last = {}

        def check():
            last["controls"] = self.controls()
            return last["controls"] if predicate(last["controls"]) else None
        try:
            return self.session.wait_until(check, timeout, interval=0.1, what=what)
        except TimeoutError as e:
            controls = last.get("controls", {})
            raise AssertionError("%s; checks %s, pick %r, list %r" % (
                e, self.checks(controls) if controls else None,
                controls.get(ID_LABEL5, {}).get("text"),
                controls.get(ID_TEXT1, {}).get("text"))) from None

    def wait_checked(self, ids):
        ids = set(ids)
        return self.wait_controls(
            lambda c: {i for i in CHECK_IDS if c[i]["check"] == 1} == ids,
            "the checked boxes to be %s" % sorted(ids))

    def wait_pick(self, predicate, what):
        return self.wait_controls(lambda c: predicate(c[ID_LABEL5]["text"]), what)

    def set_all(self, checked):
        """Clicks 全选 or 全不选 and waits for the boxes and the pick to follow."""
        self.click(ID_COMMAND1 if checked else ID_COMMAND2)
        self.wait_checked(CHECK_IDS if checked else ())
        if checked:
            return self.wait_pick(lambda p: p in COLOUR_NAMES, "a pick after 全选")
        return self.wait_pick(lambda p: p == "", "an empty pick after 全不选")

    def select_only(self, index):
        """Leaves only box `index` checked and waits for its name to be the pick."""
        self.set_all(False)
        self.click(CHECK_IDS[index])
        self.wait_checked({CHECK_IDS[index]})
        name = COLOUR_NAMES[index]
        return self.wait_pick(lambda p: p == name, "%s as the pick" % name)


def bring_game_to_front(session, title, ready_game=None, timeout=20.0, velmora=None):
    """Makes `title` the foreground window and waits for the watch.

    With `ready_game`, the stand-in game of that title, Enter is pressed until
    a markup arrives: the hook is in. What those Enters caused is waited for
    with the end marker and then left out of the game's received() and edit
    control, so tests compare only their own keys. Without it (a window that
    must get no markup), the running `velmora`'s ticks are waited for."""
    session.focus(title)
    if ready_game is None:
        if velmora is not None:
            velmora.wait_ticks()
        return
    start = len(ready_game.all_received())

    def markup_arrived():
        session.key("Return")
        return MARKUP.search(ready_game.all_received()[start:])
    session.wait_until(markup_arrived, timeout, interval=0.3,
                       what="an Enter in %r to give a markup" % title)
    marks = ready_game.all_received()[start:].count(END_CHAR)
    session.key(END_KEY)
    session.wait_until(
        lambda: ready_game.all_received()[start:].count(END_CHAR) == marks + 1 and
        ready_game.all_received().endswith(END_CHAR), timeout, interval=0.05,
        what="the end marker after the Enters that found the hook")
    ready_game.hide_from(start)


def marker_arrived(session, game, timeout):
    """Types the end marker into whatever has the keyboard; True once it is
    the last thing `game` received, False if it has not come in time."""
    before = game.received().count(END_CHAR)
    session.key(END_KEY)

    def marked():
        got = game.received()
        return got.count(END_CHAR) == before + 1 and got.endswith(END_CHAR)
    return bool(wait_until_or_none(marked, timeout))


def end_log(session, game, timeout=20.0):
    """Types the end marker into the focused game and returns its log up to
    the marker, which is then final (see the module's docstring)."""
    if not marker_arrived(session, game, timeout):
        raise AssertionError("the end marker never arrived; the game has %r"
                             % game.received())
    return game.received()[:-1]


class WineRoadDriver(RoadDriver):
    """The driver of the road scenarios (tests/e2e_common/road_scenarios.py)
    under Wine: a Velmora.exe of the scenario's own, stand-in games, the
    real X keyboard; the end marker "=" typed into the game shows that all
    the Enters before it caused has arrived."""

    platform = "wine"
    newline = "\r"
    markup_right_after_enter = True

    def __init__(self, session, velmora, start_game):
        self.session = session
        self.velmora = velmora
        self._start_game = start_game

    def start_game(self, title):
        return MarkedGame(self._start_game(title), END_CHAR)

    def front(self, game):
        hwnd = game.game.hwnd

        def keys_reach_it():
            self.session.focus_hwnd(hwnd)
            # Wine may call the window foreground before its edit control has
            # the keyboard: keys typed then reach nothing.
            wait_until(lambda: (lambda w: w.get("active_hwnd") == hwnd and
                                w.get("focus_id") == StandinGame.EDIT_ID)(
                                    self.session.probe("window", "hwnd:%d" % hwnd)),
                       20, "the keyboard focus in %r's edit control" % game.title)
            # On a busy machine Wine can also handle a focus event of the
            # window before late, and send the keys there while naming this
            # one foreground. A marker typed now shows where keys go; if it
            # does not arrive, the focus leaves for the root window and comes
            # back, a change Wine follows.
            if marker_arrived(self.session, game.game, 3):
                return True
            self.session.focus_root()
            return False
        wait_until(keys_reach_it, 60, "keys typed to reach %r" % game.title, interval=0)
        self.velmora.wait_ticks()

    def front_velmora(self):
        self.velmora.focus()
        self.velmora.wait_ticks()

    def switch_and_press(self, game, key):
        window = self.session.probe("window", "hwnd:%d" % game.game.hwnd)["x11_window"]
        # One xdotool run: the key follows the focus within milliseconds.
        self.session.xdotool("windowfocus", "--sync", window, "key", key)

    def wait_tick(self):
        self.velmora.wait_ticks()

    def settled_tool(self):
        self.velmora.wait_ticks()

    def settled(self, game):
        end_log(self.session, game.game)
        return game.received()

    def set_all(self, checked):
        self.velmora.set_all(checked)

    def select_only(self, index):
        self.velmora.select_only(index)

    def close_velmora(self):
        self.velmora.click_close_box()
        closed = self.velmora.proc.wait(15) == 0
        return closed and not self.session.probe("exists", WINDOW_CLASS)["exists"]
