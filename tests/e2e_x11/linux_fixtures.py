"""The fixtures the X11 and Wayland suites share, made for each suite's
own session and road driver."""

import pytest

from x11_session import Velmora


def linux_fixtures(make_session, make_driver):
    """The fixtures session, velmora and driver (the road scenarios' driver
    with velmora started) for a session class and a driver class."""
    @pytest.fixture
    def session():
        s = make_session()
        yield s
        s.stop()

    @pytest.fixture
    def velmora(session):
        return Velmora(session)

    @pytest.fixture
    def driver(session, platform):
        return make_driver(session, platform)

    return session, velmora, driver
