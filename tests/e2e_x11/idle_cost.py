#!/usr/bin/env python3
"""What velmora costs while it waits: on-CPU time over 10 s (from
/proc/PID/task/*/schedstat, every thread) and resident memory (Pss from
/proc/PID/smaps_rollup), side by side with a bare Qt window that runs two
100 ms timers, both measured over the same seconds on one virtual display.

Two states of the tool: nothing of the game in front (only the timers
tick), and the game in front (the key listener installed too).

    idle_cost.py [--seconds 10] [--rounds 3]
"""

import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import BUILD, Game, Session, Velmora, wait_until  # noqa: E402

IDLE_BASELINE = os.path.join(BUILD, "tests", "x11helpers", "idle_baseline")


def cpu_ns(pid):
    total = 0
    task_dir = "/proc/%d/task" % pid
    for task in os.listdir(task_dir):
        try:
            with open(os.path.join(task_dir, task, "schedstat")) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def pss_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise RuntimeError("no Pss for %d" % pid)


def measure(pids, seconds):
    """CPU milliseconds each process spent over the same `seconds`."""
    before = {name: cpu_ns(pid) for name, pid in pids.items()}
    time.sleep(seconds)
    return {name: (cpu_ns(pid) - before[name]) / 1e6 for name, pid in pids.items()}


def spread(values, digits=1):
    form = "%%.%df" % digits
    return (form + " (" + form + "-" + form + ")") % (statistics.median(values), min(values),
                                                      max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    session = Session()
    try:
        baseline = session.start([IDLE_BASELINE])
        wait_until(lambda: session.windows_named("^Idle baseline$"), 20, "the baseline window")
        velmora = Velmora(session)
        notes = Game(session, "Notes")
        game = Game(session, "Starbound")
        pids = {"velmora": velmora.process.pid, "baseline": baseline.pid}
        time.sleep(1)  # start-up work is not idle cost

        print("idle cost over %.0f s, %d rounds, median (min-max), CPU in ms:"
              % (args.seconds, args.rounds))
        for state, front in (("nothing of the game in front", notes),
                             ("the game in front, listener installed", game)):
            front.bring_to_front()
            if front is game:
                game.enter_until_markup()
            cpu = {"velmora": [], "baseline": []}
            for _ in range(args.rounds):
                for name, ms in measure(pids, args.seconds).items():
                    cpu[name].append(ms)
            ratios = [v / b for v, b in zip(cpu["velmora"], cpu["baseline"]) if b > 0]
            print("  %s: velmora %s, baseline %s, ratio %s"
                  % (state, spread(cpu["velmora"]), spread(cpu["baseline"]),
                     spread(ratios, 2) if ratios else "n/a"))
        memory = {name: pss_kib(pid) for name, pid in pids.items()}
        print("resident memory (Pss): velmora %d KiB, baseline %d KiB, ratio %.2f"
              % (memory["velmora"], memory["baseline"], memory["velmora"] / memory["baseline"]))
        return 0
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
