#!/usr/bin/env python3
"""How long a markup takes to reach the game, side by side with the same
characters typed with no tool. The figure is the time from the Enter's
release leaving for the X server to the markup's last character read by the
stand-in game, on one clock: the bench notes the release's sending on
CLOCK_MONOTONIC (tests/e2e_common/burst_keys.py), the game notes each
character as it reads it on the same clock (VELMORA_GAME_TIMES). With the
tool, the Enter is pressed and released and the tool types the markup;
without it (the tool closed), the release and the same characters leave in
one write to the server, right behind each other: as fast as anyone could
type them, so the difference is what the tool's reaction costs (reading the
release, asking the server about the keyboard, typing). Below each figure:
when the game read the Enter's release, on the same scale.

Rounds alternate, on a US and on a French layout (where the caret is a
dead key: the tool types it on a bound spare keycode, the burst with AltGr
and the 9 key), and with fcitx5 on in Chinese mode ("fcitx5": the SDL2
stand-in game, its text through fcitx5; without the tool the same
characters go through fcitx5 switched to direct mode, as a player types
them by hand).

Resolution: the clock reads microseconds; the games read their events as
they arrive (the Qt stand-in in its event loop; the SDL2 one with
--frame-ms 0, waiting on its X connection, where text that fcitx5 sends on
its own would wait up to a millisecond). A real game reading once a frame
adds up to a frame to both sides alike. Figures from a loaded machine
include the wait for a processor at each hop (server, tool, input method,
game).

The "without" keys are not typed with xdotool: its keys trail each other
by some nine round trips to the server each (it reads the keyboard's state
and map before every key), a baseline slower than the tool, which sends a
markup in one write.

    enter_latency.py [--rounds 7] [--layouts us,fr,fcitx5]
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import Game, Session, Velmora, enter_until_markup, wait_until  # noqa: E402
from burst_keys import BurstKeyboard  # noqa: E402
from enter_spans import MARKUP, report, timed  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e_ime"))


def measure(layout, rounds):
    fcitx5 = layout == "fcitx5"
    if fcitx5:
        from ime_session import ImeSession, SdlGame  # noqa: E402
        session = ImeSession("fcitx5")
    else:
        session = Session()
    path = os.path.join(session.tmp, "game-times.txt")
    open(path, "w").close()
    session.env["VELMORA_GAME_TIMES"] = path
    keyboard = None
    try:
        if layout not in ("us", "fcitx5"):
            session.run(["setxkbmap", layout])
        keyboard = BurstKeyboard(session.env)
        game = SdlGame(session, frame_ms=0) if fcitx5 else Game(session, "Starbound")
        if fcitx5:
            game.bring_to_front()
            session.set_mode("chinese")
        spans = {"without": [], "with": []}
        for _ in range(rounds):
            # With the tool: an Enter, and the markup it typed.
            velmora = Velmora(session)
            game.bring_to_front()
            enter_until_markup(session, game)
            velmora.tool.wait_caught_up()
            received = len(game.received())
            spans["with"].append(timed(path, keyboard.release_enter))
            markup = wait_until(lambda: MARKUP.search(game.received()[received:]), 10,
                                "the markup")
            # Without it: the same release and characters in one write.
            velmora.close()
            game.bring_to_front()
            if fcitx5:
                session.set_mode("direct")
            strokes = keyboard.strokes(markup.group(0))
            spans["without"].append(timed(path, lambda: keyboard.release_enter(strokes)))
            if fcitx5:
                session.set_mode("chinese")
        return spans
    finally:
        if keyboard is not None:
            keyboard.close()
        session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--layouts", default="us,fr,fcitx5")
    args = parser.parse_args()
    print("Linux: the Enter's release leaving for the X server to the markup's last character "
          "in the game, ms, median (min-max) of %d rounds; load average %s:"
          % (args.rounds, " ".join(open("/proc/loadavg").read().split()[:3])))
    for layout in args.layouts.split(","):
        report(layout, measure(layout, args.rounds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
