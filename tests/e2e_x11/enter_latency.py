#!/usr/bin/env python3
"""How long a markup takes to reach the game, side by side with the same
characters typed with no tool: the stand-in game notes, on its own steady
clock, when it sees Enter released and when each character comes
(VELMORA_GAME_TIMES). With the tool, an Enter is pressed and the figure is
the time from the Enter's release to the markup's last character; without
it (the tool closed), the same Enter and the same characters go out in one
xdotool call, and the figure is the same span. Rounds alternate, on a US
and on a French layout (where the caret is a dead key and the tool types it
on a bound spare keycode), and with fcitx5 on in Chinese mode ("fcitx5":
the SDL2 stand-in game, its text through fcitx5; without the tool the same
characters go through fcitx5 switched to direct mode, as a player types
them by hand, since xdotool's keys for fcitx5's off and on keys live on a
keycode it gives back at once).

    enter_latency.py [--rounds 7] [--layouts us,fr,fcitx5]
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import Game, Session, Velmora, enter_until_markup, wait_until  # noqa: E402
from enter_spans import KEYSYMS, MARKUP, span_after, spread, times  # noqa: E402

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
    try:
        if layout not in ("us", "fcitx5"):
            session.run(["setxkbmap", layout])
        game = SdlGame(session) if fcitx5 else Game(session, "Starbound")
        if fcitx5:
            game.bring_to_front()
            session.set_mode("chinese")
        spans = {"without": [], "with": []}
        velmora = None
        for _ in range(rounds):
            # With the tool: one Enter, and the markup it typed.
            if velmora is None:
                velmora = Velmora(session)
                game.bring_to_front()
                enter_until_markup(session, game)
                velmora.tool.wait_caught_up()
            start, received = len(times(path)), len(game.received())
            session.key("Return")
            markup = wait_until(lambda: MARKUP.search(game.received()[received:]), 10, "the markup")
            wait_until(lambda: span_after(times(path), start) is not None, 10, "the timing")
            spans["with"].append(span_after(times(path), start))
            # Without it: the same Enter and characters in one go.
            velmora.close()
            velmora = None
            game.bring_to_front()
            start = len(times(path))
            keys = [KEYSYMS.get(c, c) for c in markup.group(0)]
            if fcitx5:
                session.set_mode("direct")
            session.xdotool("key", "--delay", "0", "Return", *keys)
            wait_until(lambda: span_after(times(path), start) is not None, 10, "the timing")
            spans["without"].append(span_after(times(path), start))
            if fcitx5:
                session.set_mode("chinese")
        return spans
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--layouts", default="us,fr,fcitx5")
    args = parser.parse_args()
    print("Enter's release to the markup's last character in the game, ms, median (min-max) "
          "of %d rounds:" % args.rounds)
    for layout in args.layouts.split(","):
        spans = measure(layout, args.rounds)
        print("  %s: without the tool %s, with it %s, difference %s"
              % (layout, spread(spans["without"]), spread(spans["with"]),
                 spread([w - wo for w, wo in zip(spans["with"], spans["without"])])), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
