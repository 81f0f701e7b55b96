"""A Windows game run by Wine in the desktops Linux players run, as players
run the Windows game through Proton (tests/e2e_common/wine_game.py): Wine's
windows managed by the desktop, keys from the compositor's seat keyboard
with a US, French and German layout, the game started before velmora and
after it."""

import pytest

from desktop_sessions import start_session
from wine_game import START_ORDERS, chat_lines_each_get_a_markup, wine_on


@pytest.fixture(params=["us", "fr", "de"])
def layout(request):
    return request.param


@pytest.fixture
def session(desktop, layout):
    s = start_session(desktop, layout)
    yield s
    s.stop()


@pytest.fixture
def wine(session):
    w = wine_on(session, managed=True)
    yield w
    w.close()


@pytest.mark.parametrize("start", START_ORDERS)
def test_every_markup_arrives_whole(desktop, session, wine, layout, start):
    game = start(session, wine)
    chat_lines_each_get_a_markup(session, wine, game,
                                 "in %s on %s, %s" % (desktop, layout, start.__name__))
