#!/usr/bin/env python3
"""Headless demo of the whole road (scripts/run.sh runs it when there is no
display): a virtual X display and a fresh Wine prefix of its own, Velmora
and a stand-in game titled "Starbound - demo", a few chat lines typed with
Enter through the real X keyboard, what the game received printed, and a
screenshot of the whole screen saved to build/demo/velmora-demo.png.

Exits 0 only if every Enter was followed by a colour markup. The session is
removed at the end whatever happens.

The programs come from VELMORA_EXE, VELMORA_STANDIN_GAME_EXE and
VELMORA_PROBE_EXE, by default the ones under build/win/ of the repository.
"""

import json
import os
import re
import sys

sys.dont_write_bytecode = True

import wine_harness  # noqa: E402
from expected_window import COLOUR_NAMES, WINDOW_TITLE  # noqa: E402
from velmora_driver import Velmora, bring_game_to_front  # noqa: E402

GAME_TITLE = "Starbound - demo"
CHAT_LINES = ["hello", "gg wp", "see you at the outpost"]


def shown(text):
    """The text as a double-quoted string with \\r and the like escaped."""
    return json.dumps(text, ensure_ascii=False)


def run(session, screenshot_path):
    print("demo: starting Velmora and a stand-in game titled %s" % shown(GAME_TITLE),
          flush=True)
    Velmora.start(session)
    game = session.start_game(GAME_TITLE)
    bring_game_to_front(session, GAME_TITLE, game)

    for line in CHAT_LINES:
        print("demo: typing %s and Enter" % shown(line), flush=True)
        session.type_keys(line)
        session.key("Return")
    pattern = "".join(re.escape(line) + r"\r\^([a-z]+);" for line in CHAT_LINES)
    try:
        session.wait_until(lambda: re.fullmatch(pattern, game.received()), 30, interval=0.05,
                           what="each line, its Enter and a markup")
    except TimeoutError:
        pass
    received = game.received()
    print("received: %s" % shown(received))

    # Velmora in front of the game so both show; the chat stays visible at
    # the game's top left.
    session.focus(WINDOW_TITLE)
    os.makedirs(os.path.dirname(screenshot_path), exist_ok=True)
    session.steady_screenshot(None).save(screenshot_path)
    print("screenshot: %s" % screenshot_path)

    found = re.fullmatch(pattern, received)
    if not found or any(name not in COLOUR_NAMES for name in found.groups()):
        print("demo: FAILED: expected each line, its Enter and a colour markup")
        return 1
    print("demo: each Enter was followed by a colour markup: %s"
          % ", ".join("^%s;" % name for name in found.groups()))
    return 0


def main():
    screenshot_path = os.path.join(wine_harness.REPO_ROOT, "build", "demo", "velmora-demo.png")
    print("demo: setting up a virtual display and a Wine prefix ...", flush=True)
    with wine_harness.WineSession() as session:
        return run(session, screenshot_path)


if __name__ == "__main__":
    sys.exit(main())
