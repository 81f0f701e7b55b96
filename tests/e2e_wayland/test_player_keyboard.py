"""The markup typed as the player's own keyboard types it. In a Wayland
session the compositor gives the player's layout to XWayland's seat keyboard
alone; a key event carries only a keycode, and a client translates it with
the map current when it reads it. Keys typed on a second keyboard with
another map (XTEST's own) make the server switch the core map, so a game
that reads its keys late misreads the player's keys or the markup. Here the
game stand-in (xterm, a real third-party X client) is stopped while the
player's keys and the markup arrive, and reads them all afterwards."""

import re
import signal

import pytest

from road_scenarios import MARKUP
from wayland_session import WaylandSession, keycode_of
from x11_session import Game, Velmora, enter_until_markup, shown, wait_until

SENTINEL = "#"

# Letters that sit in other places than on the US layout: each one a US map
# would read as another letter.
LAYOUTS = [
    pytest.param("fr", "azqwm", id="french"),
    pytest.param("de", "yz", id="german"),
]



class PlayerAndGame:
    """A Wayland session whose keyboard holds `layout`, velmora, and an xterm
    titled "Starbound" in front that has had its first markup."""

    def __init__(self, layout):
        self.session = WaylandSession(layout=layout)
        self.velmora = Velmora(self.session)
        self.game = Game(self.session, "Starbound", kind="xterm")
        self.game_process = self.session.processes[-1]
        self.bring_game_to_front()
        enter_until_markup(self.session, self.game)
        seat_map = self.session.run(["xkbcomp", "-xkb", self.session.env["DISPLAY"], "-"])
        self.semicolon = keycode_of(seat_map, "semicolon")
        self.x_display = self.session.watch_raw_events()

    def bring_game_to_front(self):
        # The compositor may still hand the focus to velmora's window, which
        # has just appeared: asked again until the game keeps it.
        def in_front():
            try:
                self.game.bring_to_front()
                return True
            except AssertionError:
                return False
        wait_until(in_front, 60, "the game in front", interval=0.5)

    def enter_and_wait_for_markup(self):
        """Enter, then wait until velmora's markup has reached the server:
        its closing ; key went up."""
        def releases():
            return self.x_display.count("RawKeyRelease", keycode=self.semicolon)
        before = releases()
        self.session.key("Return")
        wait_until(lambda: releases() > before, 10,
                   "velmora's markup on the display")

    def stop(self):
        if self.game_process.poll() is None:
            self.game_process.send_signal(signal.SIGCONT)
        self.session.stop()


@pytest.fixture
def player(request):
    p = PlayerAndGame(request.param)
    yield p
    p.stop()


@pytest.mark.parametrize("player, letters", LAYOUTS, indirect=["player"])
def test_a_game_reading_late_gets_the_players_letters_and_each_markup_as_typed(player, letters):
    session = player.session
    start = len(player.game.received())
    rounds = 3
    # The game stops reading: everything below waits on its connection.
    player.game_process.send_signal(signal.SIGSTOP)
    for _ in range(rounds):
        session.type(letters)  # the player's last letters before Enter
        player.enter_and_wait_for_markup()
    session.type(letters[::-1])  # and the next ones after the last markup
    player.game_process.send_signal(signal.SIGCONT)
    received = player.game.settled(SENTINEL)[start:]
    print("%s: %r" % (session.keyboard.layout, received))
    pattern = (re.escape(letters) + r"\n" + MARKUP) * rounds + re.escape(letters[::-1])
    assert re.fullmatch(pattern, received), shown(received, 2000)


@pytest.mark.parametrize("player", ["de"], indirect=True)
def test_a_shift_the_player_holds_through_enter_still_counts_after_the_markup(player):
    session = player.session
    start = len(player.game.received())
    session.keyboard.down("Shift_L")
    # Shift+Enter: the markup comes in lower case all the same ...
    player.enter_and_wait_for_markup()
    # ... and the Shift still held makes the next letter a capital.
    session.type("a")
    session.keyboard.up("Shift_L")
    session.type("a")
    received = player.game.settled(SENTINEL)[start:]
    assert re.fullmatch(r"\n" + MARKUP + "Aa", received), shown(received)


@pytest.mark.parametrize("player", ["fr"], indirect=True)
def test_a_layout_changed_between_two_chat_lines_is_typed_in_at_once(player):
    session = player.session
    seat = int(re.search(r"xwayland-keyboard\S*\s+id=(\d+)",
                         session.run(["xinput", "list", "--short"])).group(1))
    start = len(player.game.received())
    session.type("gg")
    player.enter_and_wait_for_markup()
    # The player's keyboard turns German (the caret bound for French goes
    # with the old map); the keys typed below give the same letters on both.
    session.run(["setxkbmap", "-device", str(seat), "de"])
    session.type("gg")
    player.semicolon = keycode_of(session.run(["xkbcomp", "-i", str(seat), "-xkb",
                                               session.env["DISPLAY"], "-"]), "semicolon")
    player.enter_and_wait_for_markup()
    # A letter in the same place on both as the sentinel.
    received = player.game.settled("x")[start:]
    assert re.fullmatch(("gg\\n" + MARKUP) * 2, received), shown(received)
