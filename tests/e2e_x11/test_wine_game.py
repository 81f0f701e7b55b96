"""The Linux program typing into a Windows game run by Wine, as players run
the Windows game through Proton (tests/e2e_common/wine_game.py), on the
same Xvfb as velmora, with a US, French and German layout, the game started
before velmora and after it (Wine reads the keyboard as its program
starts)."""

import pytest

from wine_game import START_ORDERS, chat_lines_each_get_a_markup, wine  # noqa: F401 (a fixture)
from x11_session import Session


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


@pytest.mark.parametrize("start", START_ORDERS)
def test_every_markup_arrives_whole(session, wine, layout, start):
    game = start(session, wine)
    chat_lines_each_get_a_markup(session, wine, game, "on %s, %s" % (layout, start.__name__))
