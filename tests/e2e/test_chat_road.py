"""The chat road under Wine where it depends on Windows itself: caret keys
as an edit control takes them, and the title buffer the tool reads (the
scenarios every platform shares are in test_road_scenarios.py)."""

import re

import pytest

from expected_window import GAME_TITLE_FRAGMENT, TITLE_CHARS_READ
from velmora_driver import markup_run_pattern

GAME_TITLE = "Starbound - road"


@pytest.fixture(autouse=True)
def velmora_runs(velmora):
    assert velmora.running(), "Velmora.exe ended early with %s" % velmora.proc.returncode


def test_other_keys_reach_the_game_and_type_no_markup(wine, start_game, road):
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    # The caret keys leave no character, so their effect on the game's text
    # shows that they arrived: "ab", Left, "X", Home, "Y" -> "YaXb".
    wine.key("a", "b", "Left", "X", "Home", "Y", "End")
    wine.key("Tab", "Escape", "Up", "Down", "Right", "Prior", "Next", "F1", "F2", "F5", "F12",
             "Shift_L", "Shift_R", "Control_L", "Control_R", "shift+c", "space", "Insert",
             "Delete")
    log = road.log(game)

    assert log == "abXY\t\x1bC "
    edits = [c for c in wine.probe("controls", "hwnd:%d" % game.hwnd)["controls"]
             if c["class"].lower() == "edit"]
    assert len(edits) == 1
    assert edits[0]["text"].startswith("YaXb\t"), repr(edits[0]["text"])


def padded_title(fragment_start, length):
    """A title of `length` characters with the fragment at `fragment_start`."""
    pad = "x" * fragment_start
    title = pad + GAME_TITLE_FRAGMENT
    return title + "y" * (length - len(title))


LAST_FIT = TITLE_CHARS_READ - len(GAME_TITLE_FRAGMENT)

# The title is read into a buffer of 255 characters: a fragment wholly within
# the first 254 counts, one that reaches character 255 or lies beyond it is
# cut off or never read. (fragment starts at, title length, markup typed)
TITLE_BUFFER_CASES = {
    "ends at 254": (LAST_FIT, TITLE_CHARS_READ, True),
    "ends at 254 of 300": (LAST_FIT, 300, True),
    "ends at 255": (LAST_FIT + 1, TITLE_CHARS_READ + 1, False),
    "crosses 255": (LAST_FIT + 5, 300, False),
    "wholly beyond": (280, 300, False),
}


def test_only_the_first_254_title_characters_are_read(wine, velmora, start_game, road):
    game = start_game("Notes")
    wrong = {}
    for case, (fragment_start, length, typed) in TITLE_BUFFER_CASES.items():
        title = padded_title(fragment_start, length)
        assert len(title) == length
        game.set_title(title)
        road.front(title, game if typed else None, velmora=velmora)
        before = game.received()
        wine.key("Return")
        got = road.log(game)[len(before):]
        if bool(re.match(markup_run_pattern(1), got)) != typed or \
                (not typed and got != "\r"):
            wrong[case] = got
    assert wrong == {}
