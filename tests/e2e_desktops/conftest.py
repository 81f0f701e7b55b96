# desktop_sessions puts the shared harness folders on the import path.
import os
import statistics
import sys

import pytest

from desktop_sessions import DESKTOPS, STARTS, start_session
from road_scenarios import parametrize_scenarios
from x11_session import LinuxRoadDriver

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e_ime"))
from ime_session import InputMethod  # noqa: E402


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


@pytest.fixture(params=["fcitx5", "ibus"])
def chat(request, desktop):
    """A session of the desktop with fcitx5 or IBus started as the desktop
    starts it; session.set_mode switches the player's mode."""
    if not DESKTOPS[desktop].chat_tested:
        pytest.skip("the SDL2 game stand-in is not brought to the front in %s" % desktop)
    session = start_session(desktop)
    try:
        session.input_method = InputMethod(request.param, session.env, session._folder("ime"))
        session.set_mode = session.input_method.set_mode
        yield session
    finally:
        if getattr(session, "input_method", None):
            session.input_method.stop()
        session.stop()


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
