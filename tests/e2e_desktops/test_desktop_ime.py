"""Chinese players' chat in each desktop: fcitx5 with Pinyin and IBus with
libpinyin in Chinese mode, started with the session's environment as the
desktop starts them, the SDL2 game stand-in taking its chat through them,
keys from the compositor's seat keyboard. Where XWayland hands XTEST input
to the compositor (libei), Velmora's keys around the markup (fcitx5 off and
on again) travel through the compositor like the markup's; where it takes
them itself, they meet the seat keyboard's keys in XWayland. Each Enter
must give its markup whole and the player's words must stay as the input
method makes them."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_ime"))

from desktop_sessions import DESKTOPS, start_session  # noqa: E402
from ime_session import InputMethod  # noqa: E402
from road_scenarios import MARKUP  # noqa: E402
from test_chinese_chat import WORD, chatting_in_chinese, type_word  # noqa: E402

ROUNDS = 4


@pytest.fixture(params=["fcitx5", "ibus"])
def chat(request, desktop):
    if not DESKTOPS[desktop].chat_tested:
        pytest.skip("the SDL2 game stand-in is not brought to the front in %s" % desktop)
    session = start_session(desktop)
    try:
        session.input_method = InputMethod(request.param, session.env, session._folder("ime"))
        session.set_mode = session.input_method.set_mode
        yield session
    finally:
        if getattr(session, "input_method", None):
            session.input_method.stop()
        session.stop()


def test_markups_whole_and_the_players_chinese_untouched(chat):
    _, game = chatting_in_chinese(chat)

    start = len(game.received())
    word = WORD["chinese"]
    for round in range(ROUNDS):
        type_word(chat)
        game.wait_for(start, (word + r"\n" + MARKUP) * round + word, 10, "the word")
        chat.key("Return")
        game.wait_for(start, (word + r"\n" + MARKUP) * (round + 1), 10, "the markup")
    type_word(chat)
    game.wait_for(start, (word + r"\n" + MARKUP) * ROUNDS + word, 10, "the word after")
    assert chat.input_method.mode() == "chinese"
