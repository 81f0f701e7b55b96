"""The chat road end to end: real X key events typed into a stand-in game
while Velmora.exe runs beside it. An Enter release in a window whose title
holds "Starbound" within the characters the tool reads is followed by exactly
one "^name;", other keys never are, every key still reaches the game in
order, and windows of other titles get nothing."""

import re

import pytest

from expected_window import COLOUR_NAMES, GAME_TITLE_FRAGMENT, TITLE_CHARS_READ
from velmora_driver import markup_names, markup_run_pattern

GAME_TITLE = "Starbound - road"


def lines_with_markup(*texts_before_enter):
    """A pattern for each text followed by "\\r^name;", in order."""
    return r"\A" + "".join(re.escape(t) + r"\r\^[a-z]+;" for t in texts_before_enter) + r"\Z"


@pytest.fixture(autouse=True)
def velmora_runs(velmora):
    assert velmora.running(), "Velmora.exe ended early with %s" % velmora.proc.returncode


def test_fifty_enters_give_fifty_palette_markups_of_several_colours(wine, start_game, road):
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    wine.key(*["Return"] * 50, delay_ms=40)
    log = road.log(game)

    assert re.match(markup_run_pattern(50), log), repr(log)
    names = markup_names(log)
    assert set(names) <= set(COLOUR_NAMES)
    assert len(set(names)) > 1, "every Enter got the same colour: %r" % names


def test_keypad_enter_and_alt_enter_type_markup_too(wine, start_game, road):
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    wine.key("KP_Enter")
    log = road.log(game)
    assert re.match(r"\A\r\^[a-z]+;\Z", log), repr(log)

    # Alt is held down through the Enter's release, as a user does (the
    # chord "alt+Return" of xdotool lets Alt go before Return). The Enter
    # itself then reaches the game as WM_SYSCHAR, which its log leaves out;
    # the markup must come as plain characters all the same. The keys typed
    # after Alt is let go are plain text again.
    for alt in ("Alt_L", "Alt_R"):
        before = log + "="
        wine.key_down(alt)
        wine.key("Return")
        wine.key_up(alt)
        wine.type_keys("ok")
        wine.key("Return")
        log = road.log(game)
        assert log.startswith(before), repr(log)
        assert re.match(r"\A\^[a-z]+;ok\r\^[a-z]+;\Z", log[len(before):]), (alt, log)
    assert set(markup_names(log)) <= set(COLOUR_NAMES)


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


def test_typed_chat_lines_and_enters_arrive_in_order(wine, start_game, road):
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    wine.type_keys("hello world")
    wine.key("Return")
    wine.type_keys("gg wp")
    wine.key("Return", "Return")
    wine.type_keys("x")
    wine.key("KP_Enter")
    log = road.log(game)

    assert re.match(lines_with_markup("hello world", "gg wp", "", "x"), log), repr(log)


def test_only_titles_holding_the_exact_fragment_get_markup(wine, start_game, road):
    game = start_game("starbound")
    road.front("starbound")
    wine.key("Return", "Return", "KP_Enter")
    assert road.log(game) == "\r\r\r"

    game.set_title("STARBOUND chat")
    road.front("STARBOUND chat")
    wine.key("Return")
    assert road.log(game) == "\r\r\r=\r"

    # The fragment counts anywhere in the title, not only at its start.
    game.set_title("my Starbound server")
    road.front("my Starbound server", game)
    wine.key("Return")
    log = road.log(game)
    assert log.startswith("\r\r\r=\r="), repr(log)
    assert re.match(r"\A\r\^[a-z]+;\Z", log[len("\r\r\r=\r="):]), repr(log)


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


def test_only_the_first_254_title_characters_are_read(wine, start_game, road):
    game = start_game("Notes")
    wrong = {}
    for case, (fragment_start, length, typed) in TITLE_BUFFER_CASES.items():
        title = padded_title(fragment_start, length)
        assert len(title) == length
        game.set_title(title)
        road.front(title, game if typed else None)
        before = game.received()
        wine.key("Return")
        got = road.log(game)[len(before):]
        if bool(re.match(markup_run_pattern(1), got)) != typed or \
                (not typed and got != "\r"):
            wrong[case] = got
    assert wrong == {}


def test_enter_in_another_window_types_nothing_until_the_game_is_back(wine, start_game, road):
    game = start_game(GAME_TITLE)
    notes = start_game("Notes")

    road.front(GAME_TITLE, game)
    wine.key("Return")
    first = road.log(game)
    assert re.match(markup_run_pattern(1), first), repr(first)

    road.front("Notes")
    wine.type_keys("memo")
    wine.key("Return", "KP_Enter", "Return")
    assert road.log(notes) == "memo\r\r\r"
    assert game.received() == first + "="

    road.front(GAME_TITLE, game)
    wine.key("Return", "Return")
    log = road.log(game)
    assert log.startswith(first + "="), repr(log)
    assert re.match(markup_run_pattern(2), log[len(first) + 1:]), repr(log)
    assert notes.received() == "memo\r\r\r="
