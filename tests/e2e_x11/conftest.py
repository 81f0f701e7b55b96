import pytest

import x11_session
from x11_session import Game, Session, Velmora


@pytest.fixture
def session():
    s = Session()
    yield s
    s.stop()


@pytest.fixture
def velmora(session):
    return Velmora(session)


@pytest.fixture(params=["own", "xterm"])
def game(request, session, velmora):
    """A game stand-in titled "Starbound" in front, with the tool typing into
    it; both stand-ins, the project's own and a third-party X client."""
    g = Game(session, "Starbound", kind=request.param)
    g.bring_to_front()
    g.enter_until_markup()
    return g


def pytest_report_header(config):
    return "velmora: %s" % x11_session.VELMORA
