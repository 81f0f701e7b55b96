"""Chinese players who play the Windows game through Proton: the Win32
stand-in game under Wine on the same Xvfb as the Linux program, with fcitx5
or IBus reached over XIM as every Wine program reaches it. The player's
Pinyin goes through the input method and arrives as Chinese; each Enter
gives its markup whole, in English and in Chinese mode."""

import os
import re
import sys

import pytest

from expected_window import COLOUR_NAMES
from ime_session import ImeSession
from x11_session import Velmora, shown, wait_until, wait_until_or_none

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from wine_harness import WineSession  # noqa: E402

MARKUP = r"\^(?:%s);" % "|".join(COLOUR_NAMES)
FRAMEWORKS = os.environ.get("VELMORA_IME", "fcitx5,ibus").split(",")
# The player's word, typed as Pinyin `nihao` and a space, and what the game
# gets for it in each mode.
WORD = {"chinese": "你好", "direct": "nihao "}
ROUNDS = 4


@pytest.fixture(params=FRAMEWORKS)
def session(request):
    s = ImeSession(request.param)
    yield s
    s.stop()


@pytest.fixture
def wine(session):
    w = WineSession(display=session.env["DISPLAY"])
    w.open()
    # Every Wine program started from now on finds the input method as a
    # desktop's would.
    w.env.update({name: session.env[name] for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS")})
    yield w
    w.close()


def arrived(game, start, pattern, timeout):
    return wait_until_or_none(lambda: re.fullmatch(pattern, game.received()[start:]), timeout)


def warm_up(session, wine, game, mode):
    """Types the word until it arrives as the mode makes it: the first keys
    of a newly focused input context can pass as plain letters."""
    word = WORD[mode]

    def arrived_right():
        session.key("Escape")  # what a late answer left half composed goes
        start = len(game.received())
        session.key("n", "i", "h", "a", "o", "space")
        return arrived(game, start, r"[\s\S]*" + re.escape(word), 3)
    wait_until(arrived_right, 60, "the input method to give %r; the game received %s"
               % (word, shown(game.received())))


@pytest.mark.parametrize("mode", ["chinese", "direct"])
def test_pinyin_through_the_input_method_and_each_markup_whole(request, session, wine, mode):
    if session.input_method.framework == "ibus" and mode == "chinese":
        # Not solved: IBus's Pinyin engine lets through only keysyms it does
        # not read (a Unicode keysym, or a letter with Caps Lock on) and makes
        # Chinese punctuation of ^ and ;, while Wine types no keycode bound
        # after its program started; no key of either kind gives both.
        request.applymarker(pytest.mark.xfail(strict=True, reason="IBus in Chinese mode under Wine"))
    game = wine.start_game("Starbound")
    Velmora(session)
    wine.focus("Starbound")
    session.set_mode(mode)
    warm_up(session, wine, game, mode)
    start = len(game.received())
    expected = ""
    for _ in range(ROUNDS):
        # The player chats at a player's pace: the next key once the game
        # shows the last.
        session.key("n", "i", "h", "a", "o", "space")
        expected += re.escape(WORD[mode])
        assert arrived(game, start, expected, 20), \
            "the word: the game received %s" % shown(game.received()[start:])
        session.key("Return")
        expected += r"\r" + MARKUP
        assert arrived(game, start, expected, 20), \
            "the markup in %s mode: the game received %s; velmora said: %s" % (
                mode, shown(game.received()[start:]), session.stderr_of("velmora"))
    assert session.mode() == mode
