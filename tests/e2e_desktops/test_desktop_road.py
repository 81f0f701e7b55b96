"""The chat road in the desktops Linux players run (desktop_sessions.py:
KDE Plasma's KWin and GNOME's mutter, old and current), each with its own
XWayland and keys from the compositor's own seat keyboard: the scenarios of
the shared table marked for desktops, and the French and German layouts,
whose caret is a dead key, with a game that reads its keys late."""

import re
import signal

import pytest

from desktop_sessions import DESKTOPS, start_session
from road_scenarios import MARKUP, test_road_scenario  # noqa: F401
from wayland_session import keycode_of
from x11_session import Game, Velmora, enter_until_markup, shown, wait_until

# Letters that a US map reads as other letters, for a game that reads late.
LATE_LETTERS = {"fr": "azqwm", "de": "zyyz"}


class Player:
    """A session of the desktop whose keyboard holds `layout`, velmora, and
    a game (`kind`: the stand-in, or xterm) in front. The condition is
    checked as real: the desktop's XWayland is built with libei or not as the
    desktop's is, and its seat keyboard holds the layout's map, ^ a dead
    key."""

    def __init__(self, desktop, layout, kind):
        self.session = start_session(desktop, layout)
        try:
            xwayland = self.session.xwayland()
            libei = any("libei.so" in m.path for m in xwayland.memory_maps())
            assert libei == DESKTOPS[desktop].libei, "%s's XWayland %s libei" % (
                desktop, "links" if libei else "lacks")
            self.seat_map = self.session.device_keymap(self.session.seat_keyboard_id())
            assert re.search(r"\[\s*dead_circumflex\s*,", self.seat_map), \
                "the seat keyboard holds no %s map" % layout
            assert keycode_of(self.seat_map, LATE_LETTERS[layout][0]) != \
                keycode_of(self.seat_map, LATE_LETTERS[layout][1]), "the map has no %s letters" % layout
            self.velmora = Velmora(self.session)
            self.game = Game(self.session, "Starbound", kind=kind)
            self.game_process = self.session.processes[-1]
            self.session.focus(self.game.window)
        except BaseException:
            self.stop()
            raise

    def first_markup(self):
        """Enter until velmora types: its watch has seen the game."""
        enter_until_markup(self.session, self.game)

    def stop(self):
        for process in self.session.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGCONT)
        self.session.stop()


@pytest.fixture
def player(request, desktop, layout):
    player = Player(desktop, layout, request.param)
    yield player
    player.stop()


@pytest.mark.parametrize("layout", ["fr", "de"])
@pytest.mark.parametrize("player", ["own"], indirect=True)
def test_dead_key_in_the_game_and_every_markup_exact(player):
    session, game = player.session, player.game
    player.first_markup()
    start = len(game.settled())
    for n in range(1, 6):
        # The dead key works in the game: ^ then e is ê ...
        session.key("dead_circumflex", "e")
        session.key("Return")
        # ... and after a markup (the player sees the line sent) the next e
        # is a plain e: the ^ the markup typed left nothing pending.
        wait_until(lambda: len(re.findall(MARKUP, game.received()[start:])) >= n, 20,
                   "markup %d in %r" % (n, game.received()[start:]))
        session.type("e")
    received = game.settled()[start:]
    assert re.fullmatch(("ê\\n%se" % MARKUP) * 5, received), shown(received)
    # The caret was bound on the seat keyboard's map; closing Velmora leaves
    # that map as it was found.
    assert player.velmora.close() == 0
    assert session.device_keymap(session.seat_keyboard_id()) == player.seat_map


@pytest.mark.parametrize("layout", ["fr", "de"])
@pytest.mark.parametrize("player", ["xterm"], indirect=True)
def test_a_game_reading_late_gets_the_players_letters_and_each_markup(player, layout):
    letters = LATE_LETTERS[layout]
    session, game = player.session, player.game
    player.first_markup()
    semicolon = keycode_of(player.seat_map, "semicolon")
    x_display = session.watch_raw_events()
    start = len(game.received())
    rounds = 3
    # The game stops reading: everything below waits on its connection.
    player.game_process.send_signal(signal.SIGSTOP)
    for _ in range(rounds):
        session.type(letters)  # the player's last letters before Enter
        before = x_display.count("RawKeyRelease", keycode=semicolon)
        session.key("Return")
        # velmora's markup has reached the server once its closing ; went up.
        wait_until(lambda: x_display.count("RawKeyRelease", keycode=semicolon) > before, 10,
                   "velmora's markup on the X display")
    session.type(letters[::-1])  # and the next ones after the last markup
    player.game_process.send_signal(signal.SIGCONT)
    received = game.settled("#")[start:]
    pattern = (re.escape(letters) + r"\n" + MARKUP) * rounds + re.escape(letters[::-1])
    assert re.fullmatch(pattern, received), shown(received, 2000)
