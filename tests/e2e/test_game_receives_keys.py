#!/usr/bin/env python3
"""The end-to-end machinery itself: keys typed on the virtual display reach a
focused Wine program, the stand-in game logs exactly what it received, and the
probe reports the window that has the focus."""

import unittest

import wine_session
from wine_session import StandinGame

GAME_TITLE = "Starbound - smoke"


class GameReceivesKeys(unittest.TestCase):
    def setUp(self):
        self.session = wine_session.attach()
        self.addCleanup(self.session.close)
        self.game = self.session.start_game(GAME_TITLE)

    def test_typed_text_and_return_arrive_in_order(self):
        self.session.focus(GAME_TITLE)
        self.session.type_keys("hello")
        self.session.key("Return")
        self.game.wait_received("hello\r")
        # Once the game has ended nothing more can arrive, so the log is final.
        self.assertEqual(self.game.close(), 0)
        self.assertEqual(self.game.received(), "hello\r")

    def test_probe_names_the_focused_game(self):
        foreground = self.session.focus(GAME_TITLE)
        self.assertEqual(foreground["title"], GAME_TITLE)
        self.assertEqual(foreground["class"], StandinGame.WINDOW_CLASS)
        self.assertEqual(foreground["hwnd"], self.game.hwnd)

        window = self.session.probe("window", "hwnd:%d" % self.game.hwnd)
        self.assertTrue(window["is_foreground"])
        self.assertEqual(window["pid"], foreground["pid"])
        self.assertEqual(window["focus_id"], StandinGame.EDIT_ID)
        self.assertEqual(window["focus_class"].lower(), "edit")

    def test_retitled_game_is_focused_under_its_new_title(self):
        self.game.set_title("Starbound - renamed")
        self.assertEqual(self.session.focus("Starbound - renamed")["hwnd"], self.game.hwnd)

    def test_game_ends_cleanly_when_closed(self):
        self.assertEqual(self.game.close(), 0)
        self.assertFalse(self.session.probe("exists", "hwnd:%d" % self.game.hwnd)["exists"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
