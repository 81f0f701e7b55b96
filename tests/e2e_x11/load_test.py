#!/usr/bin/env python3
"""Load test of the Linux program: 2,000 keystrokes typed through the X
keyboard into the stand-in game, without the tool and with it (running,
the game in front, its key listener installed), in alternating rounds of
one run. Checks that every character arrives, in order, both ways, and
prints how long the typing took and the ratio with/without. The listener
only observes, so the ratio should be 1.00 within noise.

    load_test.py [--keys 2000] [--rounds 3]
"""

import argparse
import os
import random
import statistics
import string
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import Game, Session, Velmora, shown, wait_until  # noqa: E402

# No Enter among them: this is about keys the tool must let through.
ALPHABET = string.ascii_letters + string.digits + " ,.;'-=[]/"


def type_and_time(session, game, text):
    """Seconds from the first key until the last character arrived."""
    start = len(game.received())
    began = time.monotonic()
    session.xdotool("type", "--delay", "0", text)
    wait_until(lambda: len(game.received()) - start >= len(text), 120,
               "%d characters to arrive" % len(text), interval=0.005)
    elapsed = time.monotonic() - began
    got = game.received()[start:]
    if got != text:
        first = next((i for i, (a, b) in enumerate(zip(got, text)) if a != b), len(text))
        raise AssertionError("lost or reordered at character %d: got %s" % (first, shown(got[first:])))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    rng = random.Random(2000)

    session = Session()
    try:
        game = Game(session, "Starbound")
        times = {"without": [], "with": []}
        velmora = None
        for round_number in range(args.rounds):
            for mode in ("without", "with"):
                if mode == "with" and velmora is None:
                    velmora = Velmora(session)
                    game.bring_to_front()
                    game.enter_until_markup()
                if mode == "without" and velmora is not None:
                    velmora.close()
                    velmora = None
                game.bring_to_front()
                text = "".join(rng.choice(ALPHABET) for _ in range(args.keys))
                times[mode].append(type_and_time(session, game, text))
                print("round %d %s the tool: %d keystrokes in %.2f s, all arrived in order"
                      % (round_number + 1, mode, args.keys, times[mode][-1]), flush=True)
        ratios = [w / wo for w, wo in zip(times["with"], times["without"])]
        print("load test: %d keystrokes, %d rounds; without %.2f s (%.2f-%.2f), with %.2f s "
              "(%.2f-%.2f); ratio with/without %.2f (%.2f-%.2f)"
              % (args.keys, args.rounds, statistics.median(times["without"]),
                 min(times["without"]), max(times["without"]), statistics.median(times["with"]),
                 min(times["with"]), max(times["with"]), statistics.median(ratios), min(ratios),
                 max(ratios)))
        return 0
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
