"""Chinese players who play the Windows game through Proton: the Win32
stand-in game under Wine on the same Xvfb as the Linux program
(tests/e2e_common/wine_game.py), fcitx5 or IBus reached over XIM as every
Wine program reaches it. The player's Pinyin goes through the input method
and arrives as Chinese; each Enter gives its markup whole, in English and
in Chinese mode, on the US, French and German layouts (the caret of French
and German is only a dead key)."""

import os

import pytest

from ime_session import ImeSession
from wine_game import pinyin_and_markups, wine  # noqa: F401 (a fixture)
from x11_session import Velmora

FRAMEWORKS = os.environ.get("VELMORA_IME", "fcitx5,ibus").split(",")


@pytest.fixture(params=["us", "fr", "de"])
def layout(request):
    return request.param


@pytest.fixture(params=FRAMEWORKS)
def session(request, layout):
    s = ImeSession(request.param, layout=layout)
    yield s
    s.stop()


@pytest.mark.parametrize("mode", ["chinese", "direct"])
def test_pinyin_through_the_input_method_and_each_markup_whole(session, wine, layout, mode):
    game = wine.start_game("Starbound")
    Velmora(session)
    pinyin_and_markups(session, wine, game, mode)
