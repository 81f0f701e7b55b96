"""Chinese players who play the Windows game through Proton: the Win32
stand-in game under Wine on the same Xvfb as the Linux program
(tests/e2e_common/wine_game.py), fcitx5 or IBus reached over XIM as every
Wine program reaches it. The player's Pinyin goes through the input method
and arrives as Chinese; each Enter gives its markup whole, in English and
in Chinese mode, on the US layout and, with IBus, on French and German (whose
caret is only a dead key)."""

import os

import pytest

from ime_session import ImeSession
from wine_game import pinyin_and_markups, wine  # noqa: F401 (a fixture)
from x11_session import Velmora

FRAMEWORKS = os.environ.get("VELMORA_IME", "fcitx5,ibus").split(",")


# The layouts each input method runs on. fcitx5 on French and German under
# Wine is not among them: there the characters its compose makes of the dead
# caret and space can reach the game out of order with the keys around them
# (docs/wayland.md).
LAYOUTS = {"fcitx5": ["us"], "ibus": ["us", "fr", "de"]}
CASES = [(framework, layout) for framework in FRAMEWORKS for layout in LAYOUTS[framework]]


@pytest.fixture(params=CASES, ids=["-".join(case) for case in CASES])
def session(request):
    framework, layout = request.param
    s = ImeSession(framework, layout=layout)
    yield s
    s.stop()


@pytest.mark.parametrize("mode", ["chinese", "direct"])
def test_pinyin_through_the_input_method_and_each_markup_whole(session, wine, mode):
    game = wine.start_game("Starbound")
    Velmora(session)
    pinyin_and_markups(session, wine, game, mode)
