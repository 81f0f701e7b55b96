"""A Windows game run by Wine beside the Linux program, as players run the
Windows game through Proton: the project's Win32 stand-in game
(tests/winhelpers/standin_game.cpp: a window titled as asked whose message
loop calls TranslateMessage, recording each WM_CHAR) in a Wine prefix on a
Linux harness's X display (Xvfb, or a desktop's XWayland), and a player's
chat lines into it."""

import os
import re
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from road_scenarios import MARKUP, enter_until_markup  # noqa: E402
from waiting import wait_until, wait_until_or_none  # noqa: E402
from wine_harness import WineSession  # noqa: E402
from x11_session import Game, Velmora  # noqa: E402

LINES = ["gg", "wp", "ok"]
# A Chinese player's word, typed as Pinyin `nihao` and a space, and what the
# game gets for it in each mode of the input method.
PINYIN = ("n", "i", "h", "a", "o", "space")

WORD = {"chinese": "你好", "direct": "nihao "}


def wine_on(session):
    """An open WineSession on the session's X display. Where the display has
    a window manager (a desktop's), Wine's windows are left to it, as on a
    player's desktop; the prefix's default is unmanaged, for a bare Xvfb."""
    wine = WineSession(display=session.env["DISPLAY"])
    wine.open()
    # Wine's programs find the session's input method as the desktop's
    # programs do (over XIM, named by XMODIFIERS).
    wine.env.update({name: session.env[name] for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS")
                     if name in session.env})
    try:
        if session.root_property("_NET_SUPPORTING_WM_CHECK"):
            wine.reg_add("HKCU\\Software\\Wine\\X11 Driver", "Managed", "Y")
    except BaseException:
        wine.close()
        raise
    return wine


@pytest.fixture
def wine(session):
    """wine_on the test's session, closed after the test."""
    w = wine_on(session)
    yield w
    w.close()


def game_first(session, wine):
    """The game started before velmora; returns it."""
    game = wine.start_game("Starbound")
    Velmora(session)
    return game


def velmora_first(session, wine):
    """Velmora started first, and a native game in front before the Windows
    game starts: velmora has bound ahead what the layout lacks, and those
    keys are still bound as Wine reads the keyboard."""
    Velmora(session)
    native = Game(session, "Starbound (native)")
    native.bring_to_front()
    enter_until_markup(session, native)
    return wine.start_game("Starbound")


START_ORDERS = [game_first, velmora_first]


def bring_to_front(session, wine, game):
    """The game's window in front as the session brings windows there, until
    Wine has it as its foreground window."""
    # Wine's own X window: a desktop's frame around it may carry its title.
    window = wait_until(lambda: wine.probe("window", "hwnd:%d" % game.hwnd).get("x11_window"),
                        20, "the X window of %r" % game.title)

    def in_front():
        session.focus(window)
        fg = wine.foreground()
        return fg.get("found") and fg.get("hwnd") == game.hwnd
    wait_until(in_front, 40, "%r to be Wine's foreground window" % game.title)


def chat_lines_each_get_a_markup(session, wine, game, what):
    """The game in front and velmora typing into it, the player types
    LINES, each sent with Enter once the last is seen in the game; each must
    arrive with its markup whole after it. `what` names the case in a
    failure, with what velmora said."""
    bring_to_front(session, wine, game)
    enter_until_markup(session, game)
    begin = len(game.received())
    expected = ""
    for line in LINES:
        session.type(line)
        session.press("Return")
        expected += re.escape(line) + r"\r" + MARKUP
        try:
            wait_until(lambda: re.fullmatch(expected, game.received()[begin:]), 20,
                       "the markup after %r" % line)
        except AssertionError:
            raise AssertionError("%s: the game received %r; velmora said: %s" % (
                what, game.received()[begin:], session.stderr_of("velmora"))) from None


def _arrived(game, start, pattern, timeout):
    return wait_until_or_none(lambda: re.fullmatch(pattern, game.received()[start:]), timeout)


def pinyin_and_markups(session, wine, game, mode, rounds=4):
    """The game in front with the input method in `mode` ("chinese" or
    "direct"), the player chats: the word, then Enter, `rounds` times, at a
    player's pace (the next key once the game shows the last). Each word
    must arrive as the mode makes it and each Enter give its markup whole;
    the input method stays in the player's mode."""
    bring_to_front(session, wine, game)
    session.set_mode(mode)
    word = WORD[mode]

    # The first keys of a newly focused input context can pass as plain
    # letters: the word is typed until it arrives as the mode makes it.
    def warmed_up():
        session.press("Escape")  # what a late answer left half composed goes
        start = len(game.received())
        session.press(*PINYIN)
        return _arrived(game, start, r"[\s\S]*" + re.escape(word), 3)
    wait_until(warmed_up, 60, "the input method to give %r; the game received %r"
               % (word, game.received()[-200:]))
    start = len(game.received())
    expected = ""
    for _ in range(rounds):
        session.press(*PINYIN)
        expected += re.escape(word)
        assert _arrived(game, start, expected, 20), \
            "the word: the game received %r" % game.received()[start:]
        session.press("Return")
        expected += r"\r" + MARKUP
        assert _arrived(game, start, expected, 20), \
            "the markup in %s mode: the game received %r; velmora said: %s" % (
                mode, game.received()[start:], session.stderr_of("velmora"))
    assert session.input_method.mode() == mode
