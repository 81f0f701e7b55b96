"""XWayland changes road during a session, and velmora types on the road
that is live. In today's sway (sway_session.py) XWayland, built with libei,
drops XTEST input aimed at the seat keyboard until an X client's first
XTEST input finds no EIS; from then on XWayland takes XTEST input itself on
every keyboard. velmora's own XTEST input as it starts is that first input,
so its first markup already goes the ordinary road, exact on a French
layout, and so do the next."""

import os
import re

from desktop_sessions import start_session
from road_scenarios import MARKUP
from waiting import wait_until_or_none
from x11_session import BUILD, Game, Velmora, shown, wait_until

DEVICE_KEYS = os.path.join(BUILD, "tests", "x11helpers", "device_keys")


def test_the_road_changes_as_velmora_starts_and_every_markup_is_exact():
    session = start_session("sway", "fr")
    try:
        game = Game(session, "Starbound")
        session.focus(game.window)
        seat = session.run(["xinput", "list", "--name-only",
                            str(session.seat_keyboard_id())]).strip()

        def seat_key_then_marker(letter, marker):
            """What the game gets of `letter` sent as XTEST input on the seat
            keyboard, then `marker` typed on it through the compositor."""
            start = len(game.settled())
            session.run([DEVICE_KEYS, "key", seat, letter])
            session.type(marker)
            return game.settled()[start:]

        assert seat_key_then_marker("a", "x") == "x", "XWayland took XTEST input on the " \
            "seat keyboard before any X client's XTEST input"
        velmora = Velmora(session)
        session.focus(game.window)
        assert seat_key_then_marker("b", "y") == "by", "XWayland still drops XTEST input " \
            "on the seat keyboard after velmora started"
        start, raw_start = len(game.settled()), len(game.received())
        # Enter until velmora types (its watch has seen the game): what came
        # before and with the first markup is Enters and that markup, whole.
        def typed_after_an_enter():
            session.key("Return")
            return wait_until_or_none(lambda: game.received()[raw_start:].strip("\n"), 1)
        wait_until(typed_after_an_enter, 30, "an Enter to give a markup", interval=0)
        first = game.settled()[start:]
        assert re.fullmatch(r"\n+" + MARKUP, first), shown(first)
        start, raw_start = len(game.settled()), len(game.received())
        for n in range(1, 5):
            session.key("dead_circumflex", "e")
            session.key("Return")
            wait_until(lambda: len(re.findall(MARKUP, game.received()[raw_start:])) >= n, 20,
                       "markup %d" % n)
        received = game.settled()[start:]
        assert re.fullmatch(("ê\\n" + MARKUP) * 4, received), shown(received)
        assert velmora.close() == 0
    finally:
        session.stop()
