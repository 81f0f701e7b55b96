import pytest

from wayland_session import WaylandSession
from x11_session import Velmora


@pytest.fixture
def session():
    s = WaylandSession()
    yield s
    s.stop()


@pytest.fixture
def velmora(session):
    return Velmora(session)
