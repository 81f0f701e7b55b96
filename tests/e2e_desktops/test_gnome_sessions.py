"""The GNOME sessions are the desktops they stand for: Debian 12's mutter 43
with an Xwayland without libei, and today's mutter 50 whose Xwayland, built
with libei, sends XTEST input through GNOME's portal and drops XTEST input
aimed at its seat keyboard. The seat keyboard is Xwayland's from its start,
as in a desktop session: a keyboard that came later would escape that rule
and hide the fault."""

import os

import pytest

from mutter_session import MutterSession
from x11_session import BUILD, Game, shown

DEVICE_KEYS = os.path.join(BUILD, "tests", "x11helpers", "device_keys")

# (mutter, whether Xwayland links libei and asks the portal, what the game
# gets of a key sent on the seat keyboard "a" and one on the XTEST keyboard "b")
SESSIONS = [
    pytest.param("43", False, "ab", id="mutter43"),
    pytest.param("50", True, "b", id="mutter50"),
]


@pytest.mark.parametrize("version, libei, arrives", SESSIONS)
def test_the_session_is_the_desktop_it_stands_for(version, libei, arrives):
    session = MutterSession(version, layout="fr")
    try:
        xwayland = session.xwayland()
        links = any("libei.so" in m.path for m in xwayland.memory_maps())
        assert links == libei, "Xwayland %s libei" % ("links" if links else "lacks")
        assert ("-enable-ei-portal" in session.xwayland_args) == libei, session.xwayland_args
        # The seat keyboard carries mutter's layout, from locale1.
        seat_map = session.device_keymap(session.seat_keyboard_id())
        assert "dead_circumflex" in seat_map
        if libei:
            # xdotool's own question first (a pointer move there and back),
            # allowed: the keys below then go straight through.
            consent = session.consent()
            session.xdotool("mousemove_relative", "--", 1, 0, "mousemove_relative", "--", -1, 0)
            consent.wait_asked()
            consent.allow()
        game = Game(session, "Starbound")
        session.focus(game.window)
        start = len(game.settled())
        seat = session.run(["xinput", "list", "--name-only", str(session.seat_keyboard_id())])
        session.run([DEVICE_KEYS, "key", seat.strip(), "a"])
        session.xdotool("type", "b")
        got = game.settled()[start:]
        assert got == arrives, shown(got)
    finally:
        session.stop()
