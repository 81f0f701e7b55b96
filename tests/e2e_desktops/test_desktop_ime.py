"""Chinese players' chat in each desktop: fcitx5 with Pinyin and IBus with
libpinyin in Chinese mode, started with the session's environment as the
desktop starts them, the SDL2 game stand-in taking its chat through them,
keys from the compositor's seat keyboard. Where XWayland hands XTEST input
to the compositor (libei), Velmora's keys around the markup (fcitx5 off and
on again) travel through the compositor like the markup's; where it takes
them itself, they meet the seat keyboard's keys in XWayland. Each Enter
must give its markup whole and the player's words must stay as the input
method makes them."""

# The fixture `chat` (a session with the input method) is conftest's, which
# also puts tests/e2e_ime on the import path.
from road_scenarios import MARKUP
from test_chinese_chat import WORD, chatting_in_chinese, type_word

ROUNDS = 4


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
