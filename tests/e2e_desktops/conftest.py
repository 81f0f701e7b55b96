# desktop_sessions puts the shared harness folders on the import path.
import statistics

import pytest

from desktop_sessions import DESKTOPS, STARTS, start_session
from road_scenarios import parametrize_scenarios
from x11_session import LinuxRoadDriver


def pytest_addoption(parser):
    parser.addoption("--desktop", action="append", choices=sorted(DESKTOPS),
                     help="run in this desktop only (again for more); all by default")


def chosen(config):
    return config.getoption("desktop") or list(DESKTOPS)


def pytest_generate_tests(metafunc):
    if "desktop" in metafunc.fixturenames:
        metafunc.parametrize("desktop", chosen(metafunc.config))
    parametrize_scenarios(metafunc, "desktop")


@pytest.fixture
def session(desktop):
    s = start_session(desktop)
    yield s
    s.stop()


@pytest.fixture
def driver(session, platform, desktop):
    driver = LinuxRoadDriver(session, platform)
    driver.sdl_game_fronted = DESKTOPS[desktop].chat_tested
    return driver


def pytest_terminal_summary(terminalreporter):
    by_desktop = {}
    for desktop, _, seconds in STARTS:
        by_desktop.setdefault(desktop, []).append(seconds)
    for desktop, times in by_desktop.items():
        packages = DESKTOPS[desktop].packages
        terminalreporter.write_line(
            "%s%s: %d sessions started in %.1f s (median), %.1f-%.1f s"
            % (desktop, " (%s)" % packages() if packages else "", len(times),
               statistics.median(times), min(times), max(times)))
