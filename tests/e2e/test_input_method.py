"""Velmora.exe under Wine with a Chinese player's input method on: fcitx5
with Pinyin on a D-Bus session bus, reached by the stand-in game over XIM
(XMODIFIERS) as every Wine program reaches it. The player's Pinyin goes
through the input method and arrives as Chinese; the markup goes in as
Unicode character input, which never passes through the input method, so
each arrives whole and the input method stays in Chinese mode."""

import os
import re
import shutil
import sys
import tempfile

import pytest

import wine_harness
from conftest import output_dir
from road_scenarios import MARKUP
from wine_harness import wait_until

sys.path.insert(0, os.path.join(wine_harness.REPO_ROOT, "tests", "e2e_ime"))
from ime_session import InputMethod  # noqa: E402

GAME_TITLE = "Starbound"
WORD = "你好"  # the player's `nihao` and a space
ROUNDS = 3


@pytest.fixture(scope="module")
def fcitx5(wine):
    folder = tempfile.mkdtemp(prefix="desktop-", dir=output_dir())
    input_method = InputMethod("fcitx5", dict(wine.env), folder)
    # Every Wine program started from now on finds it as a desktop's would.
    saved = dict(wine.env)
    wine.env.update({name: input_method.env[name]
                     for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS")})
    yield input_method
    wine.env.clear()
    wine.env.update(saved)
    input_method.stop()
    shutil.rmtree(folder, ignore_errors=True)


def test_pinyin_through_the_input_method_and_each_markup_whole(wine, fcitx5, velmora,
                                                               start_game, road):
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    fcitx5.set_mode("chinese")

    def arrived(start, pattern, timeout):
        try:
            return wait_until(lambda: re.fullmatch(pattern, game.received()[start:]), timeout)
        except TimeoutError:
            return None

    def type_word():
        wine.key("n", "i", "h", "a", "o", "space")

    # The first keys of a newly active input method can pass as letters:
    # the word is typed until it arrives as Chinese. The space ends each try,
    # as Chinese or as a letter; once it is out, nothing of that try is
    # still on its way to spill into the next.
    def warmed_up():
        wine.key("Escape")  # what a late answer left half composed goes
        start = len(game.received())
        type_word()
        ended = arrived(start, r"[\s\S]*[ \u4e00-\u9fff]", 10)
        return ended and ended.string.endswith(WORD)
    wait_until(warmed_up, 40, what="the input method to give " + WORD)

    # The player chats at a player's pace: the next key once the game shows
    # the last.
    start = len(game.received())
    expected = ""
    for round in range(ROUNDS + 1):
        type_word()
        expected += WORD
        assert arrived(start, expected, 10), "the word: the game has %r" % game.received()[start:]
        if round == ROUNDS:
            break
        wine.key("Return")
        expected += r"\r" + MARKUP
        assert arrived(start, expected, 10), "the markup: the game has %r" % game.received()[start:]
    assert fcitx5.mode() == "chinese"
