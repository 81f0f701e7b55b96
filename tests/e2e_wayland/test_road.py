"""The road in a real Wayland session where it depends on the session
itself: keyboards with dead keys, and the window's size (the scenarios every
platform shares are in test_road_scenarios.py)."""

import re

import pytest

from expected_window import CLIENT_TWIPS, WINDOW_TITLE
from road_scenarios import MARKUP
from wayland_session import WaylandSession
from x11_session import Game, Velmora, enter_until_markup, px, shown, wait_until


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
        enter_until_markup(session, game)
        start = len(game.settled())
        for n in range(1, 6):
            # The dead key works in the game: ^ then e is ê ...
            session.key("dead_circumflex", "e")
            session.key("Return")
            # ... and after a markup (the player sees the line sent) the
            # next e is a plain e: the ^ the markup typed left nothing
            # pending.
            wait_until(lambda: len(re.findall(MARKUP, game.received()[start:])) == n, 20,
                       "markup %d" % n)
            session.type("e")
        received = game.settled()[start:]
        assert re.fullmatch(("ê\\n%se" % MARKUP) * 5, received), shown(received)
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
