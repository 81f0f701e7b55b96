# wayland_session puts the shared harness folders on the import path.
from wayland_session import WaylandSession
from linux_fixtures import linux_fixtures  # noqa: I100
from road_scenarios import parametrize_scenarios
from x11_session import LinuxRoadDriver

session, velmora, driver = linux_fixtures(WaylandSession, LinuxRoadDriver)


def pytest_generate_tests(metafunc):
    parametrize_scenarios(metafunc, "wayland")
