import pytest

import x11_session
from road_scenarios import parametrize_scenarios
from x11_session import LinuxRoadDriver, Session, Velmora


@pytest.fixture
def session():
    s = Session()
    yield s
    s.stop()


@pytest.fixture
def velmora(session):
    return Velmora(session)


@pytest.fixture
def driver(session, platform):
    """The road scenarios' driver: velmora on a display of the scenario's own."""
    return LinuxRoadDriver(session, platform)


def pytest_generate_tests(metafunc):
    parametrize_scenarios(metafunc, "x11", "x11-xterm")


def pytest_report_header(config):
    return "velmora: %s" % x11_session.VELMORA
