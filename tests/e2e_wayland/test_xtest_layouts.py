"""The keys velmora types go on the player's keyboard, as that keyboard
types them. Where its map holds a layout with ^ only as a dead key (German)
or with a plain ^ only on a third level (French), velmora binds a spare
keycode to the caret: here with the layouts XWayland's seat keyboard really
holds, the markups arrive whole over several chat lines typed as a person
types them, and the keyboard's map, read back from the server, is as it was
before, after typing and whichever way velmora ends while it still holds the
binding."""

import re
import signal
import time

import pytest

from expected_window import COLOUR_NAMES
from road_scenarios import MARKUP
from wayland_session import WaylandSession
from x11_session import Game, Velmora, shown, wait_until

# Any markup name between a caret-less ";"-ended word and the line's end:
# what a markup that lost its caret leaves.
CARETLESS = r"(?<![\^a-z])(%s);" % "|".join(COLOUR_NAMES)
SENTINEL = "#"  # a key of its own in every layout here
LINES = ["gg wp %d" % n for n in range(1, 11)]


def bound_caret(keymap):
    """A key whose only symbol is the plain caret: the binding velmora makes
    (neither layout has such a key of its own)."""
    return re.search(r"key <[^>]+> \{\s*\[\s*asciicircum\s*\]\s*\};", keymap)


def seat_keyboard_id(session):
    """XInput id of XWayland's seat keyboard, the player's keyboard."""
    out = session.run(["xinput", "list", "--short"])
    return int(re.search(r"xwayland-keyboard\S*\s+id=(\d+)", out).group(1))


class PlayerLayout:
    """A Wayland session whose keyboard holds `layout`, the seat keyboard's
    map read back before velmora started, and a game stand-in (xterm, a real
    third party client) in front."""

    def __init__(self, layout):
        self.session = WaylandSession(layout=layout)
        self.device = seat_keyboard_id(self.session)
        self.before = self.keymap()
        self.game = Game(self.session, "Starbound", kind="xterm")
        self.notes = Game(self.session, "Notes")

    def keymap(self):
        return self.session.device_keymap(self.device)

    def bring_to_front(self, game):
        # The compositor may still hand the focus to a window that has just
        # appeared (velmora's own): asked again until the game keeps it.
        def in_front():
            try:
                game.bring_to_front()
                return True
            except AssertionError:
                return False
        wait_until(in_front, 60, "%s in front" % game.title, interval=0.5)

    def start_velmora_with_game_in_front(self):
        velmora = Velmora(self.session)
        self.bring_to_front(self.game)

        # Bound while the game is in front, once velmora has seen a key of
        # the player's keyboard and before any Enter: the first line already
        # goes through a key every client knows. The compositor may give
        # velmora's window the focus when it maps, after the game came
        # forward; the game is then brought forward again.
        def bound_with_game_in_front():
            if self.session.active_window() != self.game.window:
                self.bring_to_front(self.game)
            self.session.type("g")
            return bound_caret(self.keymap())
        wait_until(bound_with_game_in_front, 20, "the caret bound ahead of Enter", interval=0.5)
        assert "\n" not in self.game.settled(SENTINEL)
        return velmora

    def wait_for_map_as_before(self, what):
        wait_until(lambda: self.keymap() == self.before, 20, "the keyboard's map as before " + what)

    def stop(self):
        self.session.stop()


@pytest.fixture(params=["de", "fr"], ids=["german", "french"])
def xtest(request):
    x = PlayerLayout(request.param)
    yield x
    x.stop()


def test_ten_chat_lines_each_get_their_whole_markup_and_the_map_is_put_back(xtest):
    keymap = xtest.before
    assert "dead_circumflex" in keymap  # the ^ key is dead: the real condition
    assert not bound_caret(keymap)
    velmora = xtest.start_velmora_with_game_in_front()
    session = xtest.session
    session.keyboard.pace(40)
    start = len(xtest.game.received().replace(SENTINEL, ""))
    for n, line in enumerate(LINES):
        session.type(line)
        session.key("Return")
        time.sleep(0.4 + 0.1 * (n % 4))  # a person reads before the next line
    received = xtest.game.settled(SENTINEL)[start:]
    markups = re.findall(MARKUP, received)
    print("%s keyboard: %d chat lines, %d markups with their caret"
          % (session.keyboard.layout, len(LINES), len(markups)))
    pattern = "".join(re.escape(line) + r"\n" + MARKUP for line in LINES)
    assert re.fullmatch(pattern, received), shown(received, 2000)
    assert len(markups) == len(LINES)
    assert not re.search(CARETLESS, received), shown(received, 2000)

    # The game leaves the front: the binding goes back once the last keys
    # have been read.
    xtest.bring_to_front(xtest.notes)
    xtest.wait_for_map_as_before("once the game left the front")
    print("%s keyboard: map as before after typing: %s"
          % (session.keyboard.layout, xtest.keymap() == xtest.before))
    # And with the game in front again, bound again for the next line.
    xtest.bring_to_front(xtest.game)
    wait_until(lambda: bound_caret(xtest.keymap()), 20, "the caret bound again")
    assert velmora.close() == 0
    xtest.wait_for_map_as_before("after velmora closed")


def kill_x_connection(session, velmora):
    # What xkill does: the server closes velmora's (Qt's) connection.
    session.xdotool("windowkill", str(velmora.window))


def send(signal_number):
    return lambda session, velmora: velmora.process.send_signal(signal_number)


ENDINGS = [
    pytest.param(send(signal.SIGTERM), id="SIGTERM"),
    pytest.param(send(signal.SIGINT), id="SIGINT"),
    pytest.param(send(signal.SIGHUP), id="SIGHUP"),
    pytest.param(kill_x_connection, id="X-connection-closed"),
]


@pytest.mark.parametrize("end", ENDINGS)
def test_ended_while_the_binding_is_kept_the_map_is_put_back(end):
    xtest = PlayerLayout("de")
    try:
        velmora = xtest.start_velmora_with_game_in_front()
        start = len(xtest.game.received())
        xtest.session.type("gg")
        xtest.session.key("Return")
        wait_until(lambda: re.search(r"gg\n" + MARKUP, xtest.game.received()[start:]), 10,
                   "the markup")
        # Within the time a binding is kept after its last use (and the game
        # still in front, so it is held anyway).
        assert bound_caret(xtest.keymap())
        end(xtest.session, velmora)
        velmora.process.wait(10)
        xtest.wait_for_map_as_before("after velmora ended")
        assert xtest.keymap() == xtest.before
    finally:
        xtest.stop()
