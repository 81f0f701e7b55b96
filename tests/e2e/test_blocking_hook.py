"""Velmora beside another program whose low-level keyboard hook blocks one
key (a key remapper, a hotkey tool). Velmora installs its hook anew each
time the game comes to the front, so its hook is called first and passes
each key on down the chain: what the rest of the chain decides must stand.
The blocked key never reaches the game, and Enter still gets its markup."""

import os
import re

import pytest

from velmora_driver import markup_names
from wine_harness import win_path

GAME_TITLE = "Starbound - blocked"
BLOCKED_VK = 0x42  # B
MARKUP = r"\^[a-z]+;"


@pytest.fixture
def key_blocker(wine):
    helper = os.path.join(os.path.dirname(wine.programs.game), "key_blocker.exe")
    ready = wine.tmp_path("key_blocker.ready")
    proc = wine.start(helper, "0x%X" % BLOCKED_VK, win_path(ready))
    wine.wait_until(lambda: os.path.exists(ready) or proc.poll() is not None, 30,
                    what="the key blocker's hook")
    assert proc.poll() is None, "key_blocker ended: %s" % wine.log_of(proc)
    yield proc
    wine.stop(proc)


def test_a_key_another_hook_blocks_stays_blocked_and_enter_gets_its_markup(
        wine, velmora, key_blocker, start_game, road):
    game = start_game(GAME_TITLE)
    # Velmora's hook is installed after the blocker's, once the game is in
    # front: Enter until a markup shows it is there.
    road.front(GAME_TITLE, game)

    wine.key("a", "b", "c", "Return", "b", "shift+b", "Return", "d")
    log = road.log(game)

    assert re.fullmatch(r"ac\r" + MARKUP + r"\r" + MARKUP + "d", log), repr(log)
    assert len(markup_names(log)) == 2
