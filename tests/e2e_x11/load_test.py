#!/usr/bin/env python3
"""Load test of the Linux program: 2,000 keystrokes typed through the X
keyboard into the stand-in game, without the tool and with it (running,
the game in front, its key listener installed), in alternating rounds of
one run. Checks that every character arrives, in order, both ways, and
prints how long the typing took and the ratio with/without. The listener
only observes, so the ratio should be 1.00 within noise.

Two times per round: from the start of xdotool to the last character, and
from the first character's arrival to the last. xdotool's own start varies
from 0.06 to 0.5 s from one call to the next, which swamps what the tool
could cost; the second time leaves it out and is the figure that counts.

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

from x11_session import Game, Session, Velmora, enter_until_markup, shown, wait_until  # noqa: E402

# No Enter among them: this is about keys the tool must let through.
ALPHABET = string.ascii_letters + string.digits + " ,.;'-=[]/"


def type_and_time(session, game, text):
    """Seconds from xdotool's start, and from the first character's
    arrival, until the last character arrived."""
    start = len(game.received())
    began = time.monotonic()
    typing = session.start(["xdotool", "type", "--delay", "0", text])
    wait_until(lambda: len(game.received()) > start, 60, "the first character", interval=0.001)
    first_arrived = time.monotonic()
    wait_until(lambda: len(game.received()) - start >= len(text), 120,
               "%d characters to arrive" % len(text), interval=0.01)
    last_arrived = time.monotonic()
    typing.wait(30)
    got = game.received()[start:]
    if got != text:
        first = next((i for i, (a, b) in enumerate(zip(got, text)) if a != b), len(text))
        raise AssertionError("lost or reordered at character %d: got %s" % (first, shown(got[first:])))
    return last_arrived - began, last_arrived - first_arrived


def spread(values):
    return "%.3f (%.3f-%.3f)" % (statistics.median(values), min(values), max(values))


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
        arrivals = {"without": [], "with": []}
        velmora = None
        for round_number in range(args.rounds):
            for mode in ("without", "with"):
                if mode == "with" and velmora is None:
                    velmora = Velmora(session)
                    game.bring_to_front()
                    enter_until_markup(session, game)
                if mode == "without" and velmora is not None:
                    velmora.close()
                    velmora = None
                game.bring_to_front()
                text = "".join(rng.choice(ALPHABET) for _ in range(args.keys))
                whole, arriving = type_and_time(session, game, text)
                times[mode].append(whole)
                arrivals[mode].append(arriving)
                print("round %d %s the tool: %d keystrokes in %.3f s from xdotool's start, "
                      "%.3f s from the first arrival to the last, all arrived in order"
                      % (round_number + 1, mode, args.keys, whole, arriving), flush=True)
        print("load test: %d keystrokes, %d rounds alternating, every one arrived in order; "
              "median (min-max):" % (args.keys, args.rounds))
        for what, samples in (("first arrival to last", arrivals),
                              ("xdotool's start to last arrival", times)):
            ratios = [w / wo for w, wo in zip(samples["with"], samples["without"])]
            print("  %s: without %s s, with %s s, ratio with/without %s"
                  % (what, spread(samples["without"]), spread(samples["with"]), spread(ratios)))
        return 0
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
