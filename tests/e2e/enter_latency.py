#!/usr/bin/env python3
"""How long a markup takes to reach the game under Wine, side by side with
the same characters typed with no tool (run by scripts/bench.sh, not by
ctest). The figure is the time from the Enter's release leaving for the X
server to the markup's last character read by the stand-in game, on one
clock: the bench notes the release's sending (tests/e2e_common/burst_keys.py)
on CLOCK_MONOTONIC_RAW, which Wine's performance counter reads, and the
game notes each WM_CHAR and the Enter's WM_KEYUP on that counter as its
window procedure gets them. With Velmora.exe, the Enter is pressed and
released and the tool types the markup; without it (the tool closed), the
release and the same characters leave in one write to the server, right
behind each other: as fast as anyone could type them, so the difference is
what the tool costs. Below each figure: when the game read the Enter's
release. With the tool that comes after the markup: the hook types the
markup inside its call for the release, which reaches the game only once
the hook has returned; so the game's own "release" is no point to measure
from, and the release's sending is.

Each layout has a Wine session of its own: US, French (the X layout is set
before any Wine program starts, as Wine reads it then), and "fcitx5": a US
layout with fcitx5 on in Chinese mode, reached over XIM as every Wine
program reaches it (the tool types the markup as Unicode input, which
passes the input method by; without the tool the same characters go
through fcitx5 switched to direct mode, as a player types them by hand).

Resolution: microseconds on the clock; the game reads each message as it
comes, and everything it does for a character (the edit control's drawing)
comes between two characters, alike with and without the tool. Figures from
a loaded machine include the wait for a processor at each hop.

    python3 tests/e2e/enter_latency.py [--rounds 7] [--layouts us,fr,fcitx5]
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True

import wine_harness  # noqa: E402
from velmora_driver import Velmora, bring_game_to_front  # noqa: E402
from waiting import wait_until  # noqa: E402
from burst_keys import WINE_GAME_CLOCK, BurstKeyboard  # noqa: E402
from enter_spans import MARKUP, report, timed  # noqa: E402

sys.path.insert(0, os.path.join(wine_harness.REPO_ROOT, "tests", "e2e_ime"))

GAME_TITLE = "Starbound - latency"
WORD = "你好"  # what `nihao` and a space give in Chinese mode


def start_fcitx5(session):
    """fcitx5 on a bus of its own for the session's display, named in the
    environment of every Wine program started from now on."""
    from ime_session import InputMethod  # noqa: E402
    input_method = InputMethod("fcitx5", dict(session.env), os.path.join(session.root, "desktop"))
    session.env.update({name: input_method.env[name]
                        for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS")})
    return input_method


def warm_up_chinese(session, game, input_method):
    """Chinese mode on for the game, typed in until a word comes out as
    Chinese: the first keys of a newly active input method can pass as
    letters."""
    input_method.set_mode("chinese")

    def chinese():
        session.key("Escape")
        start = len(game.all_received())
        session.key("n", "i", "h", "a", "o", "space")
        return wait_until(lambda: (lambda got: got if got.endswith((" ", WORD)) else None)(
            game.all_received()[start:]), 10, "the word's end").endswith(WORD)
    wait_until(chinese, 40, "the input method to give " + WORD)


def measure(layout, rounds):
    fcitx5 = layout == "fcitx5"
    with wine_harness.WineSession(layout=None if layout in ("us", "fcitx5") else layout) as session:
        input_method = start_fcitx5(session) if fcitx5 else None
        keyboard = BurstKeyboard(session.env, clock=WINE_GAME_CLOCK)
        try:
            path = session.tmp_path("game-times.txt")
            game = session.start_game(GAME_TITLE, times_path=path)
            if fcitx5:
                session.focus(GAME_TITLE)
                warm_up_chinese(session, game, input_method)
            spans = {"without": [], "with": []}
            for _ in range(rounds):
                # With the tool: an Enter, and the markup it typed. The Enters
                # that find the hook ready, and the marker after them, go in
                # direct mode.
                velmora = Velmora.start(session)
                if fcitx5:
                    input_method.set_mode("direct")
                bring_game_to_front(session, GAME_TITLE, game)
                if fcitx5:
                    input_method.set_mode("chinese")
                received = len(game.all_received())
                spans["with"].append(timed(path, keyboard.release_enter))
                markup = wait_until(lambda: MARKUP.search(game.all_received()[received:]), 10,
                                    "the markup")
                velmora.post_close()
                velmora.proc.wait(15)
                session.stop(velmora.proc)
                # Without it: the same release and characters in one write.
                session.focus(GAME_TITLE)
                if fcitx5:
                    input_method.set_mode("direct")
                strokes = keyboard.strokes(markup.group(0))
                spans["without"].append(timed(path, lambda: keyboard.release_enter(strokes)))
            return spans
        finally:
            keyboard.close()
            if input_method is not None:
                input_method.stop()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--layouts", default="us,fr,fcitx5")
    args = parser.parse_args(argv[1:])
    print("Wine: the Enter's release leaving for the X server to the markup's last character in "
          "the game, ms, median (min-max) of %d rounds; load average %s:"
          % (args.rounds, " ".join(open("/proc/loadavg").read().split()[:3])), flush=True)
    for layout in args.layouts.split(","):
        report(layout, measure(layout, args.rounds))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
