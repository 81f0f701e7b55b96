"""A Windows game run by Wine in the desktops Linux players run, as players
run the Windows game through Proton (tests/e2e_common/wine_game.py): Wine's
windows managed by the desktop, keys from the compositor's seat keyboard
with a US, French and German layout, the game started before velmora and
after it; and a Chinese player's fcitx5 or IBus in Chinese mode, reached
over XIM."""

import os
import sys

import pytest

from desktop_sessions import start_session
from wine_game import (IBUS_CHINESE, START_ORDERS, chat_lines_each_get_a_markup,
                       pinyin_and_markups, wine_on)
from x11_session import Velmora

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e_ime"))
from ime_session import InputMethod  # noqa: E402


@pytest.fixture(params=["us", "fr", "de"])
def layout(request):
    return request.param


@pytest.fixture
def session(desktop, layout):
    s = start_session(desktop, layout)
    yield s
    s.stop()


@pytest.fixture
def wine(session):
    w = wine_on(session, managed=True)
    yield w
    w.close()


@pytest.mark.parametrize("start", START_ORDERS)
def test_every_markup_arrives_whole(desktop, session, wine, layout, start):
    game = start(session, wine)
    chat_lines_each_get_a_markup(session, wine, game,
                                 "in %s on %s, %s" % (desktop, layout, start.__name__))


@pytest.fixture(params=["fcitx5", pytest.param("ibus", marks=IBUS_CHINESE)])
def chat(request, desktop):
    session = start_session(desktop)
    try:
        session.input_method = InputMethod(request.param, session.env, session._folder("ime"))
        session.set_mode = session.input_method.set_mode
        yield session
    finally:
        if getattr(session, "input_method", None):
            session.input_method.stop()
        session.stop()


def test_chinese_mode_pinyin_and_every_markup_whole(chat):
    wine = wine_on(chat, managed=True)
    try:
        game = wine.start_game("Starbound")
        Velmora(chat)
        pinyin_and_markups(chat, wine, game, "chinese")
    finally:
        wine.close()
