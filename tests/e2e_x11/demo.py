#!/usr/bin/env python3
"""Headless demo of the whole road with the Linux program (scripts/run.sh
runs it when there is no display): a virtual X display, velmora and a
stand-in game titled "Starbound", a few chat lines typed with Enter through
the real X keyboard, what the game received printed, and a screenshot saved
to build/linux/demo/velmora-demo.png.

Exits 0 only if every Enter was followed by a colour markup.
"""

import json
import os
import re
import sys

from PIL import ImageGrab

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from x11_session import BUILD, Game, Session, Velmora, enter_until_markup, wait_until  # noqa: E402
from road_scenarios import MARKUP  # noqa: E402

CHAT_LINES = ["hello", "gg wp", "see you at the outpost"]


def main():
    session = Session()
    try:
        print("demo: starting velmora and a stand-in game titled \"Starbound\"", flush=True)
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        game.bring_to_front()
        print("demo: waiting for the tool to see the game in front", flush=True)
        enter_until_markup(session, game)
        start = len(game.received())
        for line in CHAT_LINES:
            print("demo: typing %s and Enter" % json.dumps(line), flush=True)
            session.type(line)
            session.key("Return")
        pattern = "".join(re.escape(line) + r"\n" + MARKUP for line in CHAT_LINES)
        try:
            wait_until(lambda: re.fullmatch(pattern, game.received()[start:]), 20,
                       "each line, its Enter and a markup")
            ok = True
        except AssertionError:
            ok = False
        print("received: %s" % json.dumps(game.received()[start:], ensure_ascii=False))
        shot_dir = os.path.join(BUILD, "demo")
        os.makedirs(shot_dir, exist_ok=True)
        shot = os.path.join(shot_dir, "velmora-demo.png")
        # The tool above the game, so both show.
        session.xdotool("windowraise", velmora.window)
        ImageGrab.grab(xdisplay=session.display.new_display_var).save(shot)
        print("screenshot: %s" % shot)
        print("demo: %s" % ("every Enter was followed by a colour markup" if ok
                            else "FAILED: not every Enter was followed by a markup"))
        return 0 if ok else 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
