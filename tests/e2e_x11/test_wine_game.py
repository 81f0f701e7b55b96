"""The Linux program typing into a Windows game run by Wine, as players run
the Windows game through Proton: the project's Win32 stand-in game
(tests/winhelpers/standin_game.cpp, a window titled Starbound whose message
loop calls TranslateMessage and records each WM_CHAR) under Wine on the
same Xvfb as velmora, with a US, French and German layout.

Wine reads the keyboard as its program starts, so both start orders run:
the game started before velmora, and after it, with the characters its
layout lacks already bound for a native game in front first."""

import os
import re
import sys

import pytest

from x11_session import Game, Session, Velmora, shown, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from road_scenarios import MARKUP, enter_until_markup  # noqa: E402
from wine_harness import WineSession  # noqa: E402

LINES = ["gg", "wp", "ok"]


class Keyboard:
    """Real keys through the session's XTEST keyboard, as enter_until_markup
    wants them."""

    def __init__(self, session):
        self.session = session

    def key(self, *keys):
        self.session.press(*keys)


@pytest.fixture(params=["us", "fr", "de"])
def layout(request):
    return request.param


@pytest.fixture
def session(layout):
    s = Session()
    # Set before any program starts: Wine reads it once, as each starts.
    if layout != "us":
        s.run(["setxkbmap", layout])
    yield s
    s.stop()


@pytest.fixture
def wine(session):
    w = WineSession(display=session.env["DISPLAY"])
    w.open()
    yield w
    w.close()


def game_first(session, wine):
    game = wine.start_game("Starbound")
    Velmora(session)
    return game


def velmora_first(session, wine):
    # A native game in front first has velmora bind ahead what the layout
    # lacks; the Windows game starts while those keys are still bound.
    Velmora(session)
    native = Game(session, "Starbound (native)")
    native.bring_to_front()
    enter_until_markup(Keyboard(session), native)
    return wine.start_game("Starbound")


@pytest.mark.parametrize("start", [game_first, velmora_first])
def test_every_markup_arrives_whole(session, wine, layout, start):
    game = start(session, wine)
    wine.focus("Starbound")
    keyboard = Keyboard(session)
    enter_until_markup(keyboard, game)
    begin = len(game.received())
    expected = ""
    for line in LINES:
        session.type(line)
        session.press("Return")
        expected += re.escape(line) + r"\r" + MARKUP
        # A player sees the line sent before typing the next one.
        try:
            wait_until(lambda: re.fullmatch(expected, game.received()[begin:]), 20,
                       "the markup after %r" % line)
        except AssertionError:
            raise AssertionError("on %s the game received %s; velmora said: %s" % (
                layout, shown(game.received()[begin:]), session.stderr_of("velmora")))
