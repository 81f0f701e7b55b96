#!/usr/bin/env python3
"""What Velmora costs while it waits, against a trivial window (run by
scripts/bench.sh, not by ctest).

Runs Velmora.exe and bench/trivial/trivial_window.exe (the same manifest, a
376 x 328 client area, two 100 ms timers that do nothing), and beside them
trivial_captions.exe (that window showing Velmora's visible texts in plain
static windows), one after the other under Wine, alternating the order, for a
few rounds in one Wine session, with a stand-in game titled "Starbound" open
behind them. For each run it measures:

- start-up: from starting the program to its window being mapped on the X
  display (seen as a MapNotify by xev, so nothing polls while it starts);
  the median of a few launches per round, as one launch varies a lot;
- idle on-CPU time: the program brought to the front, left a second to
  settle, then the sum of /proc/PID/task/*/schedstat (nanoseconds on the
  CPU) over 10 s;
- Pss from /proc/PID/smaps_rollup, the median of samples taken during the
  idle period. Pss shares each page among the processes mapping it, which
  includes every other Wine program on the machine, so it moves with them;
  the private dirty memory (pages the program wrote, which no other process
  can share) does not, and is printed beside it for that reason.

Prints every run, then for each figure the median and range of each program
and the ratio Velmora / trivial (median of the rounds' ratios, with their
range), then Velmora / trivial_captions.

    python3 bench/idle_bench.py [--rounds N] [--idle-seconds S]

The run has a Wine session of its own (wine_harness), removed at the end.
The programs come from the Windows build under build/win/ (VELMORA_EXE,
VELMORA_STANDIN_GAME_EXE and VELMORA_PROBE_EXE override them).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import threading
import time

REPO_ROOT = os.environ.get("VELMORA_REPO_ROOT") or os.path.abspath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e"))

import wine_harness  # noqa: E402

GAME_TITLE = "Starbound"
SETTLE_SECONDS = 1.0
PROGRAMS = (
    # name, path under build/win (None: Velmora.exe of the harness), caption
    ("trivial", os.path.join("bench", "trivial", "trivial_window.exe"), "Trivial"),
    ("captions", os.path.join("bench", "trivial", "trivial_captions.exe"),
     "Trivial with captions"),
    ("velmora", None, "Velmora"),
)
# The targets are against the trivial window; the same window showing
# Velmora's texts in plain static windows is printed beside it, as the floor
# of the child windows and Chinese glyphs the player sees.
BASELINE = "trivial"
FLOOR = "captions"


class Session:
    """Everything this script asks of the end-to-end harness's Wine session,
    in one place."""

    def __init__(self, programs):
        self._session = wine_harness.WineSession(programs)
        self._session.open()
        self.env = self._session.env

    def start(self, exe):
        return self._session.start(exe)

    def stop(self, proc):
        self._session.stop(proc)

    def start_game(self, title):
        return self._session.start_game(title)

    def bring_to_front(self, title):
        self._session.focus(title, timeout=40.0)

    def close(self):
        self._session.close()


class MapWatch:
    """Notes the time each top-level X window is mapped (xev on the root
    window), so start-up is timed without polling."""

    _MAP = re.compile(r"^MapNotify event")
    _WINDOW = re.compile(r"window (0x[0-9a-fA-F]+), override")

    def __init__(self, env):
        self.env = env
        self.maps = []  # (monotonic time, X window id)
        self._lock = threading.Lock()
        self._proc = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        mapped = None
        for line in self._proc.stdout:
            if self._MAP.match(line):
                mapped = time.monotonic()
                continue
            found = self._WINDOW.search(line)
            if mapped is not None and found:
                with self._lock:
                    self.maps.append((mapped, int(found.group(1), 16)))
                mapped = None

    def first_map_titled(self, title, since, timeout=30.0):
        """The time the first window titled `title` was mapped after `since`."""
        checked = set()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                maps = [m for m in self.maps if m[0] >= since and m[1] not in checked]
            for mapped, window in maps:
                checked.add(window)
                if self._name(window) == title:
                    return mapped
            time.sleep(0.05)
        raise TimeoutError("no window titled %r was mapped" % title)

    def _name(self, window):
        out = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else None

    def close(self):
        self._proc.terminate()
        self._proc.wait(10)


def on_cpu_ns(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            continue  # a thread that ended meanwhile
    return total


def memory_kib(pid):
    """(Pss, private dirty) in KiB from smaps_rollup."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("Pss", "Private_Dirty"):
                fields[name] = int(rest.split()[0])
    return fields["Pss"], fields["Private_Dirty"]


def startup_seconds(session, watch, exe, caption):
    """Starts the program; returns (Popen, seconds until its window was mapped)."""
    started = time.monotonic()
    proc = session.start(exe)
    try:
        return proc, watch.first_map_titled(caption, started) - started
    except BaseException:
        session.stop(proc)
        raise


def one_run(session, watch, exe, caption, idle_seconds, samples=5):
    proc, startup = startup_seconds(session, watch, exe, caption)
    try:
        session.bring_to_front(caption)
        time.sleep(SETTLE_SECONDS)
        if proc.poll() is not None:
            raise RuntimeError("%s ended during its run" % caption)
        memory = []
        before = on_cpu_ns(proc.pid)
        for _ in range(samples):
            time.sleep(idle_seconds / samples)
            memory.append(memory_kib(proc.pid))
        after = on_cpu_ns(proc.pid)
        return {"startup_ms": startup * 1000.0,
                "cpu_ms": (after - before) / 1e6,
                "pss_mib": statistics.median(m[0] for m in memory) / 1024.0,
                "dirty_mib": statistics.median(m[1] for m in memory) / 1024.0}
    finally:
        session.stop(proc)


def startup_only(session, watch, exe, caption):
    proc, startup = startup_seconds(session, watch, exe, caption)
    session.stop(proc)
    return startup * 1000.0


FIGURES = (
    ("cpu_ms", "on-CPU time over the idle period", "ms", 1.25),
    ("startup_ms", "start-up to the window mapped", "ms", 1.10),
    ("pss_mib", "Pss", "MiB", 1.10),
    ("dirty_mib", "private dirty memory", "MiB", None),
)


def summary(results):
    lines = []
    for key, what, unit, target in FIGURES:
        parts = []
        for name, _, _ in PROGRAMS:
            values = [r[name][key] for r in results]
            parts.append("%s %.1f %s (%.1f-%.1f)" % (name, statistics.median(values), unit,
                                                      min(values), max(values)))
        ratios = [r["velmora"][key] / r[BASELINE][key] for r in results]
        ratio = statistics.median(ratios)
        verdict = ("" if target is None else ", target %.2f: %s"
                   % (target, "met" if ratio <= target else "NOT MET"))
        floor_ratios = [r["velmora"][key] / r[FLOOR][key] for r in results]
        verdict += "; against %s %.2f (%.2f-%.2f)" % (
            FLOOR, statistics.median(floor_ratios), min(floor_ratios), max(floor_ratios))
        lines.append("%s: %s; ratio %.2f (%.2f-%.2f)%s"
                     % (what, "; ".join(parts), ratio, min(ratios), max(ratios), verdict))
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--launches", type=int, default=3,
                        help="launches per program and round for start-up (default 3)")
    args = parser.parse_args(argv[1:])

    try:
        programs = wine_harness.built_programs()
    except wine_harness.SessionError as e:
        raise SystemExit("idle_bench: %s" % e)
    win_build = os.path.join(REPO_ROOT, "build", "win")
    exes = {name: programs.velmora if rel is None else os.path.join(win_build, rel)
            for name, rel, _ in PROGRAMS}
    for exe in exes.values():
        if not os.path.isfile(exe):
            raise SystemExit("idle_bench: missing %s (build the Windows programs first)" % exe)

    print("idle_bench: setting up a Wine session ...", flush=True)
    session = watch = None
    results = []
    try:
        session = Session(programs)
        watch = MapWatch(session.env)
        session.start_game(GAME_TITLE)
        print("idle_bench: %d rounds, %.0f s idle per run, a %r window behind"
              % (args.rounds, args.idle_seconds, GAME_TITLE), flush=True)
        for number in range(1, args.rounds + 1):
            # Alternating which goes first keeps a slow drift of the machine
            # from favouring one side.
            order = PROGRAMS if number % 2 else tuple(reversed(PROGRAMS))
            round_result = {}
            startups = {name: [] for name, _, _ in PROGRAMS}
            for name, _, caption in order:
                round_result[name] = one_run(session, watch, exes[name], caption,
                                             args.idle_seconds)
                startups[name].append(round_result[name]["startup_ms"])
            for _ in range(args.launches - 1):
                for name, _, caption in order:
                    startups[name].append(startup_only(session, watch, exes[name], caption))
            for name in startups:
                round_result[name]["startup_ms"] = statistics.median(startups[name])
            results.append(round_result)
            print("round %d: %s" % (number, "; ".join(
                "%s cpu %.1f ms, start-up %.0f ms (of %s), Pss %.1f MiB, private dirty %.1f MiB"
                % (name, r["cpu_ms"], r["startup_ms"],
                   "/".join("%.0f" % t for t in startups[name]), r["pss_mib"], r["dirty_mib"])
                for name, r in sorted(round_result.items()))), flush=True)
    finally:
        if watch is not None:
            watch.close()
        if session is not None:
            session.close()

    print("idle_bench: medians (ranges) over %d rounds, Velmora / trivial:" % len(results))
    for line in summary(results):
        print("  " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
