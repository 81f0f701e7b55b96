#!/usr/bin/env python3
"""How long a markup takes to reach the game under Wine, side by side with
the same characters typed with no tool (run by scripts/bench.sh, not by
ctest). The stand-in game notes, on its own performance counter, when it
sees Enter released and when each character comes. With Velmora.exe, an
Enter is pressed and the figure is the time from the Enter's release to the
markup's last character; without it (the tool closed), the same Enter and
the same characters go out in one xdotool call, and the figure is the same
span. Rounds alternate on one Wine session with a US layout. The game sees the Enter released only
after the hook has typed, so the span is negative with the tool.

    python3 tests/e2e/enter_latency.py [--rounds 7]
"""

import argparse
import sys

sys.dont_write_bytecode = True

import wine_harness  # noqa: E402
from velmora_driver import Velmora, bring_game_to_front  # noqa: E402
from waiting import wait_until  # noqa: E402
from enter_spans import KEYSYMS, MARKUP, span_after, spread, times  # noqa: E402

GAME_TITLE = "Starbound - latency"



def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args(argv[1:])
    spans = {"without": [], "with": []}
    with wine_harness.WineSession() as session:
        path = session.tmp_path("game-times.txt")
        game = session.start_game(GAME_TITLE, times_path=path)
        for _ in range(args.rounds):
            velmora = Velmora.start(session)
            bring_game_to_front(session, GAME_TITLE, game)
            start, received = len(times(path)), len(game.all_received())
            session.key("Return")
            markup = wait_until(lambda: MARKUP.search(game.all_received()[received:]), 10,
                                "the markup")
            wait_until(lambda: span_after(times(path), start) is not None, 10,
                       "the timing (noted: %r)" % (times(path)[start:],))
            spans["with"].append(span_after(times(path), start))
            velmora.post_close()
            velmora.proc.wait(15)
            session.stop(velmora.proc)
            session.focus(GAME_TITLE)
            start = len(times(path))
            keys = [KEYSYMS.get(c, c) for c in markup.group(0)]
            session.xdotool("key", "--delay", "0", "Return", *keys)
            wait_until(lambda: span_after(times(path), start) is not None, 10, "the timing")
            spans["without"].append(span_after(times(path), start))
    print("Wine: Enter's release to the markup's last character in the game, ms, median "
          "(min-max) of %d rounds:" % args.rounds)
    print("  us layout: without the tool %s, with it %s, difference %s"
          % (spread(spans["without"]), spread(spans["with"]),
             spread([w - wo for w, wo in zip(spans["with"], spans["without"])])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
