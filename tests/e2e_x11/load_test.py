#!/usr/bin/env python3
"""Load test of the Linux program: thousands of keystrokes typed through
the X keyboard (xdotool) into the stand-in game, without the tool and with
it (running, the game in front, its key listener installed), in alternating
rounds of one run. Checks that every character arrives, in order, both
ways, and prints how long the typing took and the ratio with/without.

The time is the game's own: from its first character to its last, as it
noted them on its steady clock (VELMORA_GAME_TIMES), so neither xdotool's
start (0.06 to 0.5 s from one call to the next) nor this script's polling
is in it. Each round runs both ways, in the order without-with, then
with-without in the next round, so a machine whose load drifts during the
run weighs on both alike.

On a machine whose processors are all busy, the time swings by a third
from one round to the next either way, and what the tool's processor time
takes from the others shows in it: so each round also reads from
/proc/PID/schedstat the processor time per keystroke of the X server, the
game and xdotool, and with the tool the tool's own and how often it woke,
which vary far less.

    load_test.py [--keys 2000] [--rounds 8]
"""

import argparse
import os
import random
import statistics
import string
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import Game, Session, Velmora, enter_until_markup, shown, wait_until  # noqa: E402
from enter_spans import times  # noqa: E402

# No Enter among them: this is about keys the tool must let through.
ALPHABET = string.ascii_letters + string.digits + " ,.;'-=[]/"


def schedstat(pid):
    """(nanoseconds on a processor, times it went off one) of all the
    process's threads so far."""
    run = slices = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                values = [int(v) for v in f.read().split()]
        except OSError:
            continue  # a thread that ended meanwhile
        run += values[0]
        slices += values[2]
    return run, slices


def type_and_time(session, game, path, text, watched):
    """Seconds from the game's first character to its last; and for each
    of `watched` (name: pid) and for xdotool, the processor time per
    keystroke in microseconds and the times it went off a processor per
    keystroke."""
    start, noted = len(game.received()), len(times(path))
    before = {name: schedstat(pid) for name, pid in watched.items()}
    typing = session.start(["xdotool", "type", "--delay", "0", text])
    _, status, usage = os.wait4(typing.pid, 0)
    typing.returncode = os.waitstatus_to_exitcode(status)
    wait_until(lambda: len(game.received()) - start >= len(text), 120,
               "%d characters to arrive" % len(text), interval=0.01)
    got = game.received()[start:]
    if got != text:
        first = next((i for i, (a, b) in enumerate(zip(got, text)) if a != b), len(text))
        raise AssertionError("lost or reordered at character %d: got %s" % (first, shown(got[first:])))
    arrivals = [t for t, _ in wait_until(lambda: (lambda n: n if len(n) >= len(text) else None)(
        times(path)[noted:]), 10, "the game's notes")]
    cost = {}
    for name, pid in watched.items():
        run, slices = (a - b for a, b in zip(schedstat(pid), before[name]))
        cost[name] = (run / 1000.0 / len(text), slices / len(text))
    cost["xdotool"] = ((usage.ru_utime + usage.ru_stime) * 1e6 / len(text),
                       (usage.ru_nvcsw + usage.ru_nivcsw) / len(text))
    return (arrivals[-1] - arrivals[0]) / 1e6, cost


def spread(values, form="%.3f"):
    return (form + " (" + form + "-" + form + ")") % (statistics.median(values), min(values),
                                                    max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=8)
    args = parser.parse_args()
    rng = random.Random(2000)

    session = Session()
    try:
        path = os.path.join(session.tmp, "game-times.txt")
        open(path, "w").close()
        session.env["VELMORA_GAME_TIMES"] = path
        game = Game(session, "Starbound")
        watched = {"X server": session.display.process.pid, "game": session.processes[-1].pid}
        spans = {"without": [], "with": []}
        costs = {"without": [], "with": []}
        velmora = None
        for round_number in range(args.rounds):
            order = ("without", "with") if round_number % 2 == 0 else ("with", "without")
            for mode in order:
                if mode == "with" and velmora is None:
                    velmora = Velmora(session)
                    game.bring_to_front()
                    enter_until_markup(session, game)
                    velmora.tool.wait_caught_up()
                if mode == "without" and velmora is not None:
                    velmora.close()
                    velmora = None
                game.bring_to_front()
                text = "".join(rng.choice(ALPHABET) for _ in range(args.keys))
                tool = {"tool": velmora.process.pid} if velmora else {}
                span, cost = type_and_time(session, game, path, text, dict(watched, **tool))
                spans[mode].append(span)
                costs[mode].append(cost)
                print("round %d %s the tool: %d keystrokes, %.3f s from the game's first character "
                      "to its last, all arrived in order; processor time per keystroke: %s"
                      % (round_number + 1, mode, args.keys, span,
                         ", ".join("%s %.0f us" % (n, c[0]) for n, c in cost.items())),
                      flush=True)
        ratios = [w / wo for w, wo in zip(spans["with"], spans["without"])]
        print("load test: %d keystrokes, %d rounds alternating, every one arrived in order; "
              "load average %s; median (min-max):"
              % (args.keys, args.rounds, " ".join(open("/proc/loadavg").read().split()[:3])))
        print("  the game's first character to its last: without %s s, with %s s, "
              "ratio with/without %s" % (spread(spans["without"]), spread(spans["with"]),
                                         spread(ratios)))
        others = ("X server", "game", "xdotool")
        for mode in ("without", "with"):
            print("  processor time per keystroke %s the tool, us: %s" % (mode, ", ".join(
                "%s %s" % (n, spread([c[n][0] for c in costs[mode]], "%.0f"))
                for n in others + (("tool",) if mode == "with" else ()))))
        tool = [c["tool"][0] / sum(c[n][0] for n in others) for c in costs["with"]]
        print("  the tool's processor time beside the rest's, with it: %s; it went off a "
              "processor %s times per keystroke"
              % (spread(tool), spread([c["tool"][1] for c in costs["with"]], "%.2f")))
        return 0
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
