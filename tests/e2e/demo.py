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
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True

import wine_session  # noqa: E402
from chat_road_support import (PALETTE_NAMES, WATCH_SETTLE_SECONDS,  # noqa: E402
                               Velmora, bring_to_front)

GAME_TITLE = "Starbound - demo"
CHAT_LINES = ["hello", "gg wp", "see you at the outpost"]
REPO_ROOT = os.environ.get("VELMORA_REPO_ROOT") or os.path.abspath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def exe_paths():
    return wine_session.built_exe_paths(REPO_ROOT, "demo")


def shown(text):
    """The text as a double-quoted string with \\r and the like escaped."""
    return json.dumps(text, ensure_ascii=False)


def run(session, screenshot_path):
    print("demo: starting Velmora and a stand-in game titled %s" % shown(GAME_TITLE),
          flush=True)
    Velmora.start(session)
    game = session.start_game(GAME_TITLE)
    bring_to_front(session, GAME_TITLE)
    # The tool looks at the window in front every 100 ms.
    time.sleep(WATCH_SETTLE_SECONDS)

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
    bring_to_front(session, "Velmora")
    # Time for the raised window to repaint before the picture is taken.
    time.sleep(0.3)
    os.makedirs(os.path.dirname(screenshot_path), exist_ok=True)
    session.screenshot(screenshot_path)
    print("screenshot: %s" % screenshot_path)

    found = re.fullmatch(pattern, received)
    if not found or any(name not in PALETTE_NAMES for name in found.groups()):
        print("demo: FAILED: expected each line, its Enter and a colour markup")
        return 1
    print("demo: each Enter was followed by a colour markup: %s"
          % ", ".join("^%s;" % name for name in found.groups()))
    return 0


def main():
    paths = exe_paths()
    screenshot_path = os.path.join(REPO_ROOT, "build", "demo", "velmora-demo.png")
    state_dir = tempfile.mkdtemp(prefix="velmora-demo-")
    state_file = os.path.join(state_dir, "wine-session.json")
    session = None
    try:
        print("demo: setting up a virtual display and a Wine prefix ...", flush=True)
        wine_session.setup(state_file, probe_exe=paths["probe_exe"])
        session = wine_session.attach(state_file, **paths)
        return run(session, screenshot_path)
    finally:
        if session is not None:
            session.close()
        wine_session.cleanup(state_file)
        shutil.rmtree(state_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
