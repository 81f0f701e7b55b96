#!/usr/bin/env python3
"""Load check of the keyboard road under Wine (run by scripts/bench.sh, not
by ctest).

Types 2,000 real X keystrokes (lines of 19 letters and an Enter) into the
stand-in game, once with Velmora running and its hook installed and once
without the tool, alternating the two for a few rounds in one Wine session.
Every run must deliver every keystroke in order; with the hook, each Enter
must be followed by exactly one "^name;" and nothing else. Prints the time
each run took until the game had everything and the ratio of the two
(median over the rounds); exits 1 if anything was lost, added or reordered.

The keys are sent with no delay between them, so a run's time is how long
Wine, the hook and the game take to work through a burst of input.

    python3 tests/e2e/load_test.py [--rounds N] [--lines N] [--delay-ms MS]

The run has a Wine session of its own (wine_harness), removed at the end.
The programs come from VELMORA_EXE, VELMORA_STANDIN_GAME_EXE and
VELMORA_PROBE_EXE, by default the ones under build/win/ of the repository.
"""

import argparse
import random
import re
import statistics
import string
import sys
import time

sys.dont_write_bytecode = True

import wine_harness  # noqa: E402
from expected_window import COLOUR_NAMES as PALETTE_NAMES  # noqa: E402
from velmora_driver import END_CHAR, END_KEY, Velmora, bring_game_to_front  # noqa: E402

GAME_TITLE = "Starbound - load"
LETTERS_PER_LINE = 19


class RunFailed(Exception):
    pass


def chat_lines(count):
    # Fixed, so every run and every round types the very same keys.
    rnd = random.Random(20240613)
    return ["".join(rnd.choice(string.ascii_lowercase) for _ in range(LETTERS_PER_LINE))
            for _ in range(count)]


def first_difference(got, expected):
    for i, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return i
    return min(len(got), len(expected))


def check_plain(got, lines):
    expected = "".join(line + "\r" for line in lines)
    if got != expected:
        at = first_difference(got, expected)
        raise RunFailed("without the tool the game got %d characters instead of %d; "
                        "first difference at %d: got %r, expected %r"
                        % (len(got), len(expected), at, got[at:at + 30], expected[at:at + 30]))


def check_with_markup(got, lines):
    """Each line, its Enter and one palette markup, in order; returns the
    number of markup characters the tool added."""
    pos = 0
    added = 0
    markup = re.compile(r"\^([a-z]+);")
    for number, line in enumerate(lines, 1):
        typed = line + "\r"
        if not got.startswith(typed, pos):
            raise RunFailed("line %d: expected %r at %d, got %r"
                            % (number, typed, pos, got[pos:pos + 40]))
        pos += len(typed)
        found = markup.match(got, pos)
        if not found or found.group(1) not in PALETTE_NAMES:
            raise RunFailed("line %d: no palette markup after its Enter at %d: %r"
                            % (number, pos, got[pos:pos + 40]))
        added += found.end() - pos
        pos = found.end()
    if pos != len(got):
        raise RunFailed("%d unexpected characters after the last line: %r"
                        % (len(got) - pos, got[pos:pos + 40]))
    return added


def wait_for_marker(session, game, count, timeout):
    def arrived():
        got = game.received()
        return got.count(END_CHAR) == count and got.endswith(END_CHAR)
    try:
        session.wait_until(arrived, timeout, interval=0.02, what="the end marker")
    except TimeoutError:
        got = game.received()
        raise RunFailed("the game stopped at %d characters, ending %r"
                        % (len(got), got[-60:])) from None


def one_run(session, lines, keys, with_hook, delay_ms, timeout):
    """Types the keys into a fresh game; returns (seconds, markup characters)."""
    velmora = Velmora.start(session) if with_hook else None
    game = session.start_game(GAME_TITLE)
    try:
        bring_game_to_front(session, GAME_TITLE, game if with_hook else None)
        # One Enter first shows the hook is in (or, without the tool, that
        # nothing answers), before anything is timed.
        session.key("Return", END_KEY)
        wait_for_marker(session, game, 1, 30)
        warm_up = game.received()
        if with_hook and warm_up == "\r=":
            raise RunFailed("the hook is not installed: the first Enter typed no markup")
        expected = r"\r\^[a-z]+;=" if with_hook else r"\r="
        if not re.fullmatch(expected, warm_up):
            raise RunFailed("the first Enter %s the tool gave %r"
                            % ("with" if with_hook else "without", warm_up))

        started = time.monotonic()
        session.xdotool("key", "--delay", delay_ms, *keys, timeout=timeout)
        wait_for_marker(session, game, 2, timeout)
        seconds = time.monotonic() - started

        got = game.received()[len(warm_up):-1]
        if with_hook:
            added = check_with_markup(got, lines)
        else:
            check_plain(got, lines)
            added = 0
        if with_hook and not velmora.running():
            raise RunFailed("Velmora.exe ended during the run")
        return seconds, added
    finally:
        session.stop(game.proc)
        if velmora is not None:
            # Closed as a user would, so the next run finds no hook left.
            try:
                velmora.post_close()
                velmora.proc.wait(15)
            except Exception:
                pass
            session.stop(velmora.proc)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5,
                        help="pairs of runs, with and without the tool (default 5)")
    parser.add_argument("--lines", type=int, default=100,
                        help="lines of %d letters and an Enter (default 100: 2,000 keys)"
                        % LETTERS_PER_LINE)
    parser.add_argument("--delay-ms", type=int, default=0,
                        help="xdotool's delay between keys (default 0)")
    args = parser.parse_args(argv[1:])

    lines = chat_lines(args.lines)
    keys = [key for line in lines for key in list(line) + ["Return"]] + [END_KEY]
    keystrokes = len(keys) - 1
    timeout = 120 + keystrokes * (0.05 + args.delay_ms / 1000.0)

    results = []
    failed = None
    print("load_test: setting up a Wine session ...", flush=True)
    with wine_harness.WineSession() as session:
        print("load_test: %d keystrokes per run (%d lines of %d letters + Enter), "
              "xdotool delay %d ms, %d rounds"
              % (keystrokes, len(lines), LETTERS_PER_LINE, args.delay_ms, args.rounds),
              flush=True)
        try:
            for number in range(1, args.rounds + 1):
                # Alternating which goes first keeps a slow drift of the
                # machine from favouring one side.
                order = (True, False) if number % 2 else (False, True)
                times = {}
                for with_hook in order:
                    times[with_hook] = one_run(session, lines, keys, with_hook,
                                               args.delay_ms, timeout)
                with_s, added = times[True]
                without_s, _ = times[False]
                results.append((with_s, without_s, added))
                print("round %d: with hook %.2f s (%d markup characters added), "
                      "without %.2f s, ratio %.2f"
                      % (number, with_s, added, without_s, with_s / without_s), flush=True)
        except RunFailed as e:
            failed = str(e)

    if failed:
        print("load_test: FAILED: %s" % failed)
        return 1
    with_median = statistics.median(r[0] for r in results)
    without_median = statistics.median(r[1] for r in results)
    ratio = statistics.median(r[0] / r[1] for r in results)
    # The game also has the injected markup to take in, so the time per
    # character it received compares the cost of the hook itself.
    per_char = statistics.median(
        (r[0] / (keystrokes + r[2])) / (r[1] / keystrokes) for r in results)
    print("with hook:    median %.2f s (%.2f ms per keystroke)"
          % (with_median, 1000 * with_median / keystrokes))
    print("without hook: median %.2f s (%.2f ms per keystroke)"
          % (without_median, 1000 * without_median / keystrokes))
    print("ratio with/without: %.2f (median of %d rounds); per character received: %.2f"
          % (ratio, len(results), per_char))
    print("load_test: all %d keystrokes arrived in order in every run, "
          "one markup after each Enter with the hook" % keystrokes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
