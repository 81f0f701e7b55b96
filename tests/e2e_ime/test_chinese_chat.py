"""Chinese players' chat with their input method on, in real sessions:
fcitx5 with Pinyin and IBus with libpinyin, each set up as a desktop sets it
up, and the SDL2 stand-in game taking its chat through the input method as
the game does. The player types Pinyin and Enter; each Enter must give its
markup whole, the player's words before and after must stay as the input
method makes them, no Enter may be lost, the input method must be left in
the player's mode and the keyboard's map as it was, however late the game
reads its keys."""

import os
import re

import pytest

from expected_window import COLOUR_NAMES, ID_CHECK1, ID_COMMAND2
from ime_session import ImeSession, RawKeyCounter, SdlGame
from x11_session import Velmora, shown, wait_until

MARKUP = r"\^(?:%s);" % "|".join(COLOUR_NAMES)
FRAMEWORKS = os.environ.get("VELMORA_IME", "fcitx5,ibus").split(",")

# The player's word, typed as Pinyin `nihao` and a space, and what the game
# gets for it in each mode.
WORD = {"chinese": "你好", "direct": "nihao "}
# Enough markups for IBus's characters to outnumber the spare keycodes
# (each goes on a key of its own keysym; Xvfb has 19 spares, the palette 23
# characters, and the picks are the same in every run).
ROUNDS = 8
# The fewest key releases a markup takes (^red;).
MARKUP_RELEASES = 5


@pytest.fixture(params=FRAMEWORKS)
def session(request):
    s = ImeSession(request.param)
    yield s
    s.stop()


def type_word(session):
    # By keysym, as the keyboard's own keys: xdotool's `type` picks any key
    # that gives the letter, and the tool's keys bound to Unicode keysyms
    # give letters too, which Pinyin does not read.
    session.key("n", "i", "h", "a", "o", "space")


def enter_until_markup(session, game):
    """Enter until a markup follows it: the watch has seen the game and the
    tool types into it."""
    def markup_after_enter():
        start = len(game.received())
        session.key("Return")
        try:
            return wait_until(lambda: re.search(r"\n" + MARKUP, game.received()[start:]), 1,
                              "a markup")
        except AssertionError:
            return None
    wait_until(markup_after_enter, 20, "a markup after Enter")


def warm_up(session, game, mode):
    """Types the word until it arrives as the mode makes it: SDL gives the
    input method about 300 ms to answer and fcitx5's first activation takes
    longer, so the first keys of a session can pass as plain letters."""
    def arrived_right():
        session.key("Escape")  # what a late answer left half composed goes
        start = len(game.received())
        type_word(session)
        try:
            wait_until(lambda: game.received()[start:] == WORD[mode], 2, "the word")
            return True
        except AssertionError:
            return False
    wait_until(arrived_right, 40, "the input method to give %r; the game received %s"
               % (WORD[mode], shown(game.received())))


def chatting_in_chinese(session):
    """Velmora and the SDL game in front, the tool typing into it (proven in
    direct mode), then the input method in Chinese mode, warmed up."""
    velmora = Velmora(session)
    game = SdlGame(session)
    game.bring_to_front()
    session.set_mode("direct")
    enter_until_markup(session, game)
    session.set_mode("chinese")
    warm_up(session, game, "chinese")
    return velmora, game


# (the player's mode, the game's frame in ms, whether the game stops reading
# while the rounds are typed, the colour ticked or None for all)
CASES = [
    pytest.param("chinese", 16, False, None, id="chinese"),
    # v opens fcitx5's quick-phrase on the spot.
    pytest.param("chinese", 16, False, "violet", id="chinese-violet"),
    pytest.param("direct", 16, False, None, id="direct"),
    pytest.param("chinese", 16, True, None, id="chinese-game-reads-late"),
    pytest.param("chinese", 150, False, None, id="chinese-slow-frames"),
]


@pytest.mark.parametrize("mode, frame_ms, stalled, colour", CASES)
def test_markups_whole_and_the_players_words_untouched(session, mode, frame_ms, stalled, colour):
    keymap = session.keymap()
    velmora = Velmora(session)
    ticked = [colour] if colour else None
    if ticked:
        velmora.click(ID_COMMAND2)
        for name in ticked:
            velmora.click(ID_CHECK1 + COLOUR_NAMES.index(name))
    game = SdlGame(session, frame_ms=frame_ms)
    game.bring_to_front()
    # The tool is typing into the game (proven in direct mode, where a
    # markup is whole today), then the player's mode is set and warmed up.
    session.set_mode("direct")
    enter_until_markup(session, game)
    session.set_mode(mode)
    counter = RawKeyCounter(session)
    warm_up(session, game, mode)
    assert counter.releases > 0, "xinput saw no key"

    # The player chats at a player's pace: the next key comes once the
    # game shows the word (when it reads at all) and the tool has typed.
    start = len(game.received())
    word = WORD[mode]
    if stalled:
        game.pause()
    for round in range(ROUNDS):
        type_word(session)
        if not stalled:
            game.wait_for(start, (word + r"\n" + MARKUP) * round + word, 10, "the word")
        releases = counter.releases
        session.key("Return")
        try:
            wait_until(lambda: counter.releases >= releases + 1 + MARKUP_RELEASES, 10, "keys")
        except AssertionError:
            raise AssertionError("the markup's keys never went out (%d key releases); the game "
                                 "received %s" % (counter.releases - releases,
                                                  shown(game.received()[start:])))
    if stalled:
        game.resume()
    type_word(session)

    markup = r"\^(?:%s);" % "|".join(ticked) if ticked else MARKUP
    if stalled:
        # SDL hands a frame's keys on first and the input method's words
        # after, so a game that reads late gets each frame's words after
        # its Enters, the tool or not: each of the two in its own order.
        game.wait_for(start, r"(?:\n%s|%s)*" % (markup, word), 20, "nothing but words and markups")
        wait_until(lambda: game.received()[start:].count(word) == ROUNDS + 1, 20,
                   "the player's words")
        keys = game.received()[start:].replace(word, "")
        assert re.fullmatch(r"(?:\n%s){%d}" % (markup, ROUNDS), keys), shown(keys)
    else:
        game.wait_for(start, (word + r"\n" + markup) * ROUNDS + word, 20,
                      "each word as typed, each Enter with its markup whole")
    assert session.mode() == mode
    # Every key bound for the markups goes back as it was found.
    assert velmora.close() == 0
    wait_until(lambda: session.keymap() == keymap, 20, "the keyboard's map as before")


# fcitx5's off and on keys as a player may set them in its settings: the
# defaults (Hangul_Romaja, Hangul_Hanja) then do nothing.
PLAYERS_SWITCH_KEYS = """[Hotkey/TriggerKeys]
0=Control+space

[Hotkey/ActivateKeys]
0=Henkan_Mode

[Hotkey/DeactivateKeys]
0=Muhenkan
"""


@pytest.mark.skipif("fcitx5" not in FRAMEWORKS, reason="fcitx5's own settings")
def test_fcitx5_is_switched_off_and_on_by_the_players_own_keys():
    session = ImeSession("fcitx5", fcitx5_config=PLAYERS_SWITCH_KEYS)
    try:
        velmora, game = chatting_in_chinese(session)
        start = len(game.received())
        chat = ""
        for round in range(3):
            type_word(session)
            chat += WORD["chinese"]
            game.wait_for(start, chat, 10, "the word")
            session.key("Return")
            chat += r"\n" + MARKUP
            game.wait_for(start, chat, 10, "the markup whole after Enter %d" % (round + 1))
        assert session.mode() == "chinese"
        assert velmora.close() == 0
    finally:
        session.stop()


# fcitx5's settings with no key alone (no modifier held with it) to turn it
# off, on or either: Velmora has no key to type around the markup, types it
# as it is, and fcitx5 takes it as Pinyin, as the players' guide says.
NO_SINGLE_SWITCH_KEY = """[Hotkey/TriggerKeys]
0=Control+space

[Hotkey/ActivateKeys]
0=Control+Shift+F2

[Hotkey/DeactivateKeys]
0=Control+Shift+F3
"""


@pytest.mark.skipif("fcitx5" not in FRAMEWORKS, reason="fcitx5's own settings")
def test_with_no_single_key_to_switch_fcitx5_the_markup_goes_in_as_pinyin():
    session = ImeSession("fcitx5", fcitx5_config=NO_SINGLE_SWITCH_KEY)
    try:
        _, game = chatting_in_chinese(session)
        start = len(game.received())
        type_word(session)
        session.key("Return")
        # Pinyin's caret is "……", which fcitx5 gives at once.
        try:
            wait_until(lambda: "\u2026\u2026" in game.received()[start:], 20,
                       "the markup's caret as Pinyin's")
        except AssertionError as e:
            raise AssertionError("%s; the game received %s" % (e, shown(game.received()[start:])))
        assert "^" not in game.received()[start:]
    finally:
        session.stop()
