"""The whole road on a real X display: keys typed through the X keyboard
into a game stand-in, and what the stand-in received."""

import re
import time

import pytest

from expected_window import COLOUR_NAMES, ID_CHECK1, ID_COMMAND1, ID_COMMAND2, LAYOUT
from x11_session import QUIET_SECONDS, Game, Session, Velmora, px, shown, wait_until

MARKUP = r"\^(%s);" % "|".join(COLOUR_NAMES)
RECT = {row[0]: row[4] for row in LAYOUT}


def after(text, start):
    return text[start:]


def click_control(session, velmora, control_id, dpi=96):
    left, top, width, height = RECT[control_id]
    session.click(velmora.window, px(left, dpi) + min(8, px(width, dpi) // 2),
                  px(top, dpi) + px(height, dpi) // 2)


# (what is typed: a list of ("type", text) or ("key", keysym), what must have
# arrived, as a pattern over the text after the game was primed)
ROADS = [
    pytest.param([("type", "gg wp"), ("key", "Return")], r"gg wp\n" + MARKUP, id="enter"),
    pytest.param([("type", "hi"), ("key", "KP_Enter")], r"hi\n" + MARKUP, id="keypad-enter"),
    pytest.param([("type", "one"), ("key", "Return"), ("type", "two"), ("key", "KP_Enter"),
                  ("type", "three"), ("key", "Return")],
                 r"one\n{m}two\n{m}three\n{m}".format(m=MARKUP), id="each-enter-once"),
    pytest.param([("type", "Hello, World! 42 (ok) ?/:=-_+[]{}"), ("key", "Tab"), ("type", "x")],
                 r"Hello, World! 42 \(ok\) \?/:=-_\+\[\]\{\}\tx", id="other-keys-never"),
    pytest.param([("key", "Return")] * 8, "(\\n%s){8}" % MARKUP, id="enter-in-a-row"),
    # Alt still held while the markup is typed must not make shortcuts of
    # it. What Alt+Enter itself gives is the game's business: a terminal puts
    # ESC before it, a Qt window takes it for no text at all.
    pytest.param([("type", "x"), ("keydown", "Alt_L"), ("key_held", "Return"), ("until", ";"),
                  ("keyup", "Alt_L")], r"x(\x1b?\n)?" + MARKUP, id="alt-enter"),
]


@pytest.mark.parametrize("keys, arrived", ROADS)
def test_enter_types_one_markup_right_after_the_newline_and_nothing_else(session, game, keys,
                                                                          arrived):
    start = len(game.received())
    for kind, value in keys:
        if kind == "type":
            session.type(value)
        elif kind == "key":
            session.key(value)
        elif kind == "until":
            wait_until(lambda: value in after(game.received(), start), 10, repr(value))
        else:  # keydown, keyup, key_held: as they are, whatever else is held
            session.xdotool(kind.replace("_held", ""), value)
    received = after(game.quiet_received(), start)
    assert re.fullmatch(arrived + "~", received), shown(received)


def test_every_key_the_user_typed_arrives_in_order(session, game):
    lines = ["see you at the outpost", "the quick brown fox jumps over 13 lazy dogs",
             "ABC abc 0123456789 ,.;'[]"]
    start = len(game.received())
    for line in lines:
        session.type(line)
        session.key("Return")
    received = after(game.quiet_received(), start)
    pattern = "".join(re.escape(line) + r"\n" + MARKUP for line in lines) + "~"
    assert re.fullmatch(pattern, received), shown(received)
    # And nothing but markups was added: without them, exactly what was typed.
    assert re.sub(MARKUP, "", received) == "".join(line + "\n" for line in lines) + "~"


# (title of the window in front, whether Enter there types a markup)
TITLES = [
    ("Starbound", True),
    ("Starbound - Chucklefish", True),
    ("My Starbound server — browser", True),
    ("starbound", False),
    ("STARBOUND", False),
    ("Star bound", False),
]


@pytest.mark.parametrize("title, typed", TITLES)
def test_only_a_title_holding_starbound_counts(session, velmora, title, typed):
    game = Game(session, title)
    game.bring_to_front()
    if typed:
        game.enter_until_markup()
        return
    # Long enough for the watch to have looked many times.
    wait_until(lambda: session.focused_window() == game.window, 5, "the focus")
    time.sleep(QUIET_SECONDS)
    for key in ("Return", "KP_Enter", "Return"):
        session.key(key)
    assert game.quiet_received() == "\n\n\n~"


def test_switching_away_stops_it_and_switching_back_starts_it(session, velmora):
    game = Game(session, "Starbound")
    notes = Game(session, "Notes")
    game.bring_to_front()
    game.enter_until_markup()

    notes.bring_to_front()
    time.sleep(QUIET_SECONDS)
    session.key("Return")
    session.key("KP_Enter")
    assert notes.quiet_received() == "\n\n~"

    game.bring_to_front()
    before = game.received()
    game.enter_until_markup()
    assert notes.received() == "\n\n~"
    assert game.received().startswith(before)


def test_an_enter_released_as_another_window_comes_to_the_front_types_nothing_there(
        session, velmora):
    # The key source stays started until the watch's next tick, which comes
    # late on a busy machine: the window in front at the release decides.
    game = Game(session, "Starbound")
    chat = Game(session, "Chat")
    for _ in range(3):
        game.bring_to_front()
        game.enter_until_markup()
        # One xdotool run: the focus moves and the Enter follows it within
        # milliseconds, well inside one tick of the watch.
        session.xdotool("windowfocus", "--sync", chat.window, "key", "Return")
    assert chat.quiet_received() == "\n\n\n~"


def test_select_none_types_nothing_and_select_all_brings_it_back(session, velmora):
    game = Game(session, "Starbound")
    click_control(session, velmora, ID_COMMAND2)
    game.bring_to_front()
    time.sleep(QUIET_SECONDS)
    for _ in range(3):
        session.key("Return")
    assert game.quiet_received() == "\n\n\n~"

    click_control(session, velmora, ID_COMMAND1)
    game.bring_to_front()
    game.enter_until_markup()


def test_only_pink_checked_gives_only_pink(session, velmora):
    game = Game(session, "Starbound")
    click_control(session, velmora, ID_COMMAND2)
    click_control(session, velmora, ID_CHECK1 + COLOUR_NAMES.index("pink"))
    game.bring_to_front()
    game.enter_until_markup()
    start = len(game.received())
    for _ in range(6):
        session.key("Return")
    received = after(game.quiet_received(), start)
    assert received == "\n^pink;" * 6 + "~"


def test_after_close_nothing_is_typed(session, velmora):
    game = Game(session, "Starbound")
    game.bring_to_front()
    game.enter_until_markup()
    assert velmora.close() == 0
    game.bring_to_front()
    start = len(game.received())
    for key in ("Return", "KP_Enter"):
        session.key(key)
    assert after(game.quiet_received(), start) == "\n\n~"


def test_under_a_window_manager_switching_away_and_back():
    """The road under a reparenting window manager that publishes
    _NET_ACTIVE_WINDOW and frames every window (which of the active window
    and the focus wins is the unit tests' business: here both agree)."""
    session = Session(window_manager=True)
    try:
        Velmora(session)
        game = Game(session, "Starbound")
        notes = Game(session, "Notes")
        for window in (game, notes, game):
            session.xdotool("windowactivate", "--sync", window.window)
            wait_until(lambda: session.active_window() == window.window, 10, "the activation")
            if window is game:
                game.enter_until_markup()
            else:
                time.sleep(QUIET_SECONDS)
                session.key("Return")
                assert notes.quiet_received() == "\n~"
    finally:
        session.stop()
