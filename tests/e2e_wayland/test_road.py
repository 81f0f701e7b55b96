"""The road in a real Wayland session: keys come through the compositor
from a keyboard with a real layout, the game is an X11 client on XWayland
and velmora watches and types there."""

import re
import time

import pytest

from expected_window import CLIENT_TWIPS, COLOUR_NAMES, WINDOW_TITLE
from wayland_session import WaylandSession
from x11_session import QUIET_SECONDS, Game, Velmora, px, shown, wait_until

MARKUP = r"\^(%s);" % "|".join(COLOUR_NAMES)
# Typed last to know the keys before it have landed: a key of its own in
# every layout tested here.
SENTINEL = "#"


def settled(game):
    return game.quiet_received(sentinel=SENTINEL)


@pytest.fixture
def game(session, velmora):
    g = Game(session, "Starbound")
    g.bring_to_front()
    g.enter_until_markup()
    return g


def test_twenty_lines_at_a_persons_pace_each_get_one_markup_in_order(session, game):
    lines = ["line %d: see you at the outpost" % n for n in range(1, 21)]
    session.keyboard.pace(25)
    start = len(game.received())
    for line in lines:
        session.type(line)
        session.key("Return")
        time.sleep(0.3)
    received = settled(game)[start:]
    pattern = "".join(re.escape(line) + r"\n" + MARKUP for line in lines) + SENTINEL
    assert re.fullmatch(pattern, received), shown(received, 3000)
    assert re.sub(MARKUP, "", received) == "".join(line + "\n" for line in lines) + SENTINEL


@pytest.mark.parametrize("title", ["Notes", "starbound", "Star bound"])
def test_windows_without_starbound_in_their_title_get_nothing(session, velmora, title):
    other = Game(session, title)
    other.bring_to_front()
    typed = session.watch_xtest_keys()
    time.sleep(QUIET_SECONDS)
    session.key("Return", "KP_Enter", "Return")
    assert settled(other) == "\n\n\n" + SENTINEL
    assert typed.typed() == 0


def test_velmoras_own_window_gets_nothing(session, velmora):
    game = Game(session, "Starbound")
    game.bring_to_front()
    game.enter_until_markup()
    session.focus(velmora.window)
    typed = session.watch_xtest_keys()
    time.sleep(QUIET_SECONDS)
    session.key("Return", "KP_Enter", "Return")
    time.sleep(QUIET_SECONDS)
    assert typed.typed() == 0
    # And the game, back in front, is typed into again.
    game.bring_to_front()
    game.enter_until_markup()


def test_switching_away_stops_it_and_switching_back_starts_it(session, velmora):
    game = Game(session, "Starbound")
    notes = Game(session, "Notes")
    for _ in range(2):
        game.bring_to_front()
        game.enter_until_markup()
        notes.bring_to_front()
        before = notes.received()
        time.sleep(QUIET_SECONDS)
        session.key("Return", "KP_Enter")
        assert settled(notes)[len(before):] == "\n\n" + SENTINEL


# (layout, what the player types with its dead ^ key and what arrives)
DEAD_KEY_LAYOUTS = [
    pytest.param("fr", id="french"),
    pytest.param("de", id="german"),
]


@pytest.mark.parametrize("layout", DEAD_KEY_LAYOUTS)
def test_dead_key_layouts_get_every_markup_exact_and_no_dead_key_left_pending(layout):
    session = WaylandSession(layout=layout)
    try:
        Velmora(session)
        # The condition is real: XWayland's keyboard holds the layout, with
        # ^ a dead key.
        seat_map = session.run(["xkbcomp", "-xkb", session.env["DISPLAY"], "-"])
        assert "dead_circumflex" in seat_map
        game = Game(session, "Starbound")
        game.bring_to_front()
        game.enter_until_markup()
        start = len(game.received())
        for n in range(5):
            # The dead key works in the game: ^ then e is ê ...
            session.key("dead_circumflex", "e")
            session.key("Return")
            wait_until(lambda: len(re.findall(MARKUP, game.received()[start:])) > n, 10,
                       "the markup")
            # ... and after a markup the next e is a plain e: the ^ the
            # markup typed left nothing pending.
            session.type("e")
        received = settled(game)[start:]
        assert re.fullmatch(("ê\\n%se" % MARKUP) * 5 + SENTINEL, received), shown(received)
    finally:
        session.stop()


def test_the_window_has_its_size_in_the_session(session, velmora):
    width, height = px(CLIENT_TWIPS[0], 96), px(CLIENT_TWIPS[1], 96)
    assert session.geometry(velmora.window)[2:] == (width, height)
    view = wait_until(lambda: next(iter(session.views(name=WINDOW_TITLE)), None), 10,
                      "velmora in the compositor's tree")
    # The compositor shows it at that size, not stretched to a tile.
    assert (view["window_rect"]["width"], view["window_rect"]["height"]) == (width, height)
    assert session.geometry(velmora.window)[2:] == (width, height)
