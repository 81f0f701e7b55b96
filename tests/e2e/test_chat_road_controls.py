#!/usr/bin/env python3
"""The chat road as the tool's window controls it: the check boxes, clicked
with the real X pointer, decide which colours an Enter types (none at all
after 全不选), and closing the window ends the tool and the typing with it."""

import subprocess
import unittest

import wine_session
from chat_road_support import (BOX_IDS, ID_FIRST_BOX, ID_SELECT_ALL, ID_SELECT_NONE,
                               FORM_CLASS, PALETTE_NAMES, PINK_INDEX, RoadChecks, RoadTest,
                               Velmora, markup_names)

GAME_TITLE = "Starbound - colours"


class CheckBoxesDecideTheColour(RoadTest):
    def setUp(self):
        super().setUp()
        # Every test starts from the state a fresh start shows.
        self.velmora.select_all()

    def select_none(self):
        self.velmora.click(ID_SELECT_NONE)
        self.velmora.wait_checked(set())
        self.velmora.wait_pick(lambda p: p == "", what="an empty pick after 全不选")

    def test_nothing_is_typed_with_no_colour_checked_until_all_are_again(self):
        game = self.start_game(GAME_TITLE)
        self.select_none()
        self.focus(GAME_TITLE)
        self.session.key("Return", "KP_Enter", "Return")
        self.assertEqual(self.end_log(game), "\r\r\r")

        self.velmora.click(ID_SELECT_ALL)
        self.velmora.wait_checked(BOX_IDS)
        self.velmora.wait_pick(lambda p: p != "", what="a pick after 全选")
        self.focus(GAME_TITLE)
        self.session.key(*["Return"] * 20)
        log = self.end_log(game)
        self.assertTrue(log.startswith("\r\r\r="), repr(log))
        self.assertMarkupRun(log[4:], 20)
        self.assertGreater(len(set(markup_names(log))), 1)

    def test_only_pink_checked_types_pink_every_time(self):
        game = self.start_game(GAME_TITLE)
        self.select_none()
        pink_box = ID_FIRST_BOX + PINK_INDEX
        self.velmora.click(pink_box)
        self.velmora.wait_checked({pink_box})
        self.velmora.wait_pick(lambda p: p == "pink", what="pink as the pick")
        self.focus(GAME_TITLE)
        self.session.key(*["Return"] * 10 + ["KP_Enter"] * 5)
        log = self.end_log(game)

        self.assertMarkupRun(log, 15)
        self.assertEqual(markup_names(log), ["pink"] * 15)

    def test_a_box_of_each_column_alone_types_its_own_name(self):
        # Ticking another box only moves its own colour in: the name typed
        # belongs to the box, from either column of the window.
        game = self.start_game(GAME_TITLE)
        expected = ""
        for index in (0, 13):
            self.select_none()
            box = ID_FIRST_BOX + index
            self.velmora.click(box)
            self.velmora.wait_checked({box})
            name = PALETTE_NAMES[index]
            self.velmora.wait_pick(lambda p, name=name: p == name, what="%s as the pick" % name)
            self.focus(GAME_TITLE)
            self.session.key("Return", "Return")
            expected += ("\r^%s;" % name) * 2
            self.assertEqual(self.end_log(game), expected)
            expected += "="


class ClosingTheWindowEndsTheTool(RoadChecks, unittest.TestCase):
    def setUp(self):
        self.session = wine_session.attach()
        self.addCleanup(self.session.close)
        self.velmora = Velmora.start(self.session)

    def type_markup_then_close(self, close):
        game = self.start_game(GAME_TITLE)
        self.focus(GAME_TITLE)
        self.session.key("Return")
        before = self.end_log(game)
        self.assertMarkupRun(before, 1)

        close()
        try:
            code = self.velmora.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.fail("Velmora.exe still runs 15 s after its window was closed")
        self.assertEqual(code, 0)
        self.assertFalse(self.session.probe("exists", FORM_CLASS)["exists"])

        self.focus(GAME_TITLE)
        self.session.key("Return", "KP_Enter", "alt+Return", "Return")
        self.assertEqual(self.end_log(game), before + "=\r\r\r")

    def test_closed_while_the_game_is_in_front_enter_types_nothing(self):
        # WM_CLOSE arrives while the game is in front, that is while the
        # hook is installed.
        self.type_markup_then_close(
            lambda: self.assertTrue(self.session.probe("close", FORM_CLASS)["posted"]))

    def test_closed_with_its_close_box_enter_types_nothing(self):
        self.type_markup_then_close(self.velmora.click_close_box)


if __name__ == "__main__":
    unittest.main(verbosity=2)
