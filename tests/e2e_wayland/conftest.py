import pytest

# wayland_session puts the shared harness folders on the import path.
from wayland_session import WaylandRoadDriver, WaylandSession
from road_scenarios import parametrize_scenarios  # noqa: I100
from x11_session import Velmora


@pytest.fixture
def session():
    s = WaylandSession()
    yield s
    s.stop()


@pytest.fixture
def velmora(session):
    return Velmora(session)


@pytest.fixture
def driver(session, platform):
    """The road scenarios' driver: velmora in a session of the scenario's own."""
    return WaylandRoadDriver(session)


def pytest_generate_tests(metafunc):
    parametrize_scenarios(metafunc, "wayland")
