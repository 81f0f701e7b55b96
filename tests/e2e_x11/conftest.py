import x11_session
from linux_fixtures import linux_fixtures
from road_scenarios import parametrize_scenarios
from x11_session import LinuxRoadDriver, Session

session, velmora, driver = linux_fixtures(Session, LinuxRoadDriver)


def pytest_generate_tests(metafunc):
    parametrize_scenarios(metafunc, "x11", "x11-xterm")


def pytest_report_header(config):
    return "velmora: %s" % x11_session.VELMORA
