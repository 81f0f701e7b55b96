#!/usr/bin/env python3
"""What velmora costs while it waits, side by side with its floor: a Qt 6
window showing the same frame, 19 coloured captions, buttons and links and
running two 100 ms timers that do nothing (bench/captions_floor), all on one
virtual display and measured over the same seconds. A bare Qt window with
two timers (tests/x11helpers/idle_baseline) is printed beside them as the
least any Qt window costs.

Figures: on-CPU time over the idle period (from
/proc/PID/task/*/schedstat, every thread) in two states of the tool, a
"Starbound" xterm in front (the key listener installed) and another window
in front (only the timers tick), and resident memory (Pss from
/proc/PID/smaps_rollup). The rounds alternate the order of the two states;
each figure is printed as median (min-max) over the rounds, with the
velmora / floor ratio of each round summed up the same way.

Velmora and the floor run on one CPU, the bare window on another. Left to
the scheduler, two of the three programs share a CPU and the third gets one
of its own: seen with perf sched, the pair's wake-ups find their shared Qt
code still in the caches from each other, while the lone one wakes an idle
CPU with cold caches, and the same wake-up then costs 1.5 times as much.
Which program is alone changes from run to run, and with it the ratio.
Sharing one CPU, the two measured programs wake under the same conditions.

    idle_cost.py [--seconds 10] [--rounds 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import BUILD, Game, Session, Velmora, enter_until_markup, wait_until  # noqa: E402

FLOOR = os.path.join(BUILD, "bench", "captions_floor", "captions_floor")
BARE = os.path.join(BUILD, "tests", "x11helpers", "idle_baseline")
SETTLE_SECONDS = 1.0
# What the ratios velmora / floor must stay within.
TARGETS = {"cpu": 1.25, "pss": 1.10}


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


def pin(pid, cpu):
    """Every thread of pid, now and later, on that CPU only."""
    subprocess.run(["taskset", "--all-tasks", "--cpu-list", "-p", str(cpu), str(pid)],
                   check=True, stdout=subprocess.DEVNULL)


def measure(pids, seconds):
    """CPU milliseconds each process spent over the same `seconds`."""
    before = {name: cpu_ns(pid) for name, pid in pids.items()}
    time.sleep(seconds)
    return {name: (cpu_ns(pid) - before[name]) / 1e6 for name, pid in pids.items()}


def spread(values, digits=1):
    form = "%%.%df" % digits
    return (form + " (" + form + "-" + form + ")") % (statistics.median(values), min(values),
                                                      max(values))


def report(what, unit, samples, target):
    """One figure: each program's median (range), and velmora / floor."""
    ratios = [v / f for v, f in zip(samples["velmora"], samples["floor"]) if f > 0]
    verdict = ""
    if ratios:
        verdict = " (target %.2fx: %s)" % (target, "met" if statistics.median(ratios) <= target
                                           else "NOT MET")
    print("  %s: velmora %s %s, floor %s %s, ratio %s%s; bare Qt window %s %s"
          % (what, spread(samples["velmora"]), unit, spread(samples["floor"]), unit,
             spread(ratios, 2) + "x" if ratios else "n/a", verdict, spread(samples["bare"]),
             unit), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    session = Session()
    try:
        floor = session.start([FLOOR])
        wait_until(lambda: session.windows_named("^Captions floor$"), 20, "the floor window")
        bare = session.start([BARE])
        wait_until(lambda: session.windows_named("^Idle baseline$"), 20, "the bare window")
        velmora = Velmora(session)
        notes = Game(session, "Notes")
        game = Game(session, "Starbound", kind="xterm")
        pids = {"velmora": velmora.process.pid, "floor": floor.pid, "bare": bare.pid}
        cpus = sorted(os.sched_getaffinity(0))
        for name, cpu in (("velmora", cpus[0]), ("floor", cpus[0]), ("bare", cpus[-1])):
            pin(pids[name], cpu)
        states = (("another window in front", notes), ("the game in front, listener installed",
                                                       game))
        cpu = {state: {name: [] for name in pids} for state, _ in states}
        pss = {name: [] for name in pids}

        print("idle cost over %.0f s, %d rounds alternating, velmora and the floor on CPU %d, "
              "the bare window on CPU %d, load average %s"
              % (args.seconds, args.rounds, cpus[0], cpus[-1],
                 " ".join(open("/proc/loadavg").read().split()[:3])), flush=True)
        for round_number in range(args.rounds):
            order = states if round_number % 2 == 0 else tuple(reversed(states))
            for state, front in order:
                front.bring_to_front()
                if front is game:
                    enter_until_markup(session, game)  # the watch has seen it: listener installed
                time.sleep(SETTLE_SECONDS)  # switching is not idle cost
                for name, ms in measure(pids, args.seconds).items():
                    cpu[state][name].append(ms)
                print("  round %d, %s: %s" % (round_number + 1, state, ", ".join(
                    "%s %.1f ms" % (n, cpu[state][n][-1]) for n in pids)), flush=True)
            for name, pid in pids.items():
                pss[name].append(pss_kib(pid))
        print("on-CPU time over %.0f s idle, median (min-max) of the rounds:" % args.seconds)
        for state, _ in states:
            report(state, "ms", cpu[state], TARGETS["cpu"])
        print("resident memory:")
        report("Pss", "KiB", pss, TARGETS["pss"])
        print("load average after the run %s"
              % " ".join(open("/proc/loadavg").read().split()[:3]))
        return 0
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
