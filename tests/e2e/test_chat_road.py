#!/usr/bin/env python3
"""The chat road end to end: real X key events typed into a stand-in game
while Velmora.exe runs beside it. An Enter release in a window whose title
holds "Starbound" is followed by exactly one "^name;", other keys never are,
every key still reaches the game in order, and windows of other titles get
nothing."""

import re
import unittest

from chat_road_support import PALETTE_NAMES, RoadTest, markup_names

GAME_TITLE = "Starbound - road"


def markup_pattern(*texts_before_enter):
    """A pattern for each text followed by "\\r^name;", in order."""
    return r"\A" + "".join(re.escape(t) + r"\r\^[a-z]+;" for t in texts_before_enter) + r"\Z"


class EnterReleaseTypesMarkup(RoadTest):
    def test_fifty_enters_give_fifty_palette_markups_of_several_colours(self):
        game = self.start_game(GAME_TITLE)
        self.focus(GAME_TITLE)
        self.session.key(*["Return"] * 50, delay_ms=40)
        log = self.end_log(game)

        self.assertMarkupRun(log, 50)
        names = markup_names(log)
        self.assertEqual(len(names), 50)
        self.assertGreater(len(set(names)), 1, "every Enter got the same colour: %r" % names)

    def test_keypad_enter_and_alt_enter_type_markup_too(self):
        game = self.start_game(GAME_TITLE)
        self.focus(GAME_TITLE)
        self.session.key("KP_Enter")
        log = self.end_log(game)
        self.assertRegex(log, r"\A\r\^[a-z]+;\Z")

        # Alt is held down through the Enter's release, as a user does (the
        # chord "alt+Return" of xdotool lets Alt go before Return). The Enter
        # itself then reaches the game as WM_SYSCHAR, which its log leaves
        # out; the markup must come as plain characters all the same. The
        # keys typed after Alt is let go are plain text again.
        for alt in ("Alt_L", "Alt_R"):
            before = log + "="
            self.session.key_down(alt)
            self.session.key("Return")
            self.session.key_up(alt)
            self.session.type_keys("ok")
            self.session.key("Return")
            log = self.end_log(game)
            self.assertTrue(log.startswith(before), repr(log))
            self.assertRegex(log[len(before):], r"\A\^[a-z]+;ok\r\^[a-z]+;\Z", alt)
        for name in markup_names(log):
            self.assertIn(name, PALETTE_NAMES)

    def test_other_keys_reach_the_game_and_type_no_markup(self):
        game = self.start_game(GAME_TITLE)
        self.focus(GAME_TITLE)
        # The caret keys leave no character, so their effect on the game's
        # text shows that they arrived: "ab", Left, "X", Home, "Y" -> "YaXb".
        self.session.key("a", "b", "Left", "X", "Home", "Y", "End")
        self.session.key("Tab", "Escape", "Up", "Down", "Right", "Prior", "Next",
                         "F1", "F2", "F5", "F12", "Shift_L", "Shift_R", "Control_L",
                         "Control_R", "shift+c", "space", "Insert", "Delete")
        log = self.end_log(game)

        self.assertEqual(log, "abXY\t\x1bC ")
        edit = [c for c in self.session.probe("controls", "hwnd:%d" % game.hwnd)["controls"]
                if c["class"].lower() == "edit"]
        self.assertEqual(len(edit), 1)
        self.assertTrue(edit[0]["text"].startswith("YaXb\t"), repr(edit[0]["text"]))

    def test_typed_chat_lines_and_enters_arrive_in_order(self):
        game = self.start_game(GAME_TITLE)
        self.focus(GAME_TITLE)
        self.session.type_keys("hello world")
        self.session.key("Return")
        self.session.type_keys("gg wp")
        self.session.key("Return", "Return")
        self.session.type_keys("x")
        self.session.key("KP_Enter")
        log = self.end_log(game)

        self.assertRegex(log, markup_pattern("hello world", "gg wp", "", "x"))


class ForegroundTitleDecides(RoadTest):
    def test_only_titles_holding_the_exact_fragment_get_markup(self):
        game = self.start_game("starbound")
        self.focus("starbound")
        self.session.key("Return", "Return", "KP_Enter")
        self.assertEqual(self.end_log(game), "\r\r\r")

        game.set_title("STARBOUND chat")
        self.focus("STARBOUND chat")
        self.session.key("Return")
        self.assertEqual(self.end_log(game), "\r\r\r=\r")

        # The fragment counts anywhere in the title, not only at its start.
        game.set_title("my Starbound server")
        self.focus("my Starbound server")
        self.session.key("Return")
        log = self.end_log(game)
        self.assertTrue(log.startswith("\r\r\r=\r="), repr(log))
        self.assertRegex(log[len("\r\r\r=\r="):], r"\A\r\^[a-z]+;\Z")

    def test_enter_in_another_window_types_nothing_until_the_game_is_back(self):
        game = self.start_game(GAME_TITLE)
        notes = self.start_game("Notes")

        self.focus(GAME_TITLE)
        self.session.key("Return")
        first = self.end_log(game)
        self.assertMarkupRun(first, 1)

        self.focus("Notes")
        self.session.type_keys("memo")
        self.session.key("Return", "KP_Enter", "Return")
        self.assertEqual(self.end_log(notes), "memo\r\r\r")
        self.assertEqual(game.received(), first + "=")

        self.focus(GAME_TITLE)
        self.session.key("Return", "Return")
        log = self.end_log(game)
        self.assertTrue(log.startswith(first + "="), repr(log))
        self.assertMarkupRun(log[len(first) + 1:], 2)
        self.assertEqual(notes.received(), "memo\r\r\r=")


if __name__ == "__main__":
    unittest.main(verbosity=2)
