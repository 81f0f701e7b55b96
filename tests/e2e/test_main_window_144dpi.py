#!/usr/bin/env python3
"""The live main window at 144 DPI: the whole layout scales by 1.5, captions
still fit in the larger message font, and clicks land where the controls now
are."""

import unittest

import main_window as mw
from main_window import CHECK_IDS, CLIENT_TWIPS, ID_LABEL5, ID_TEXT1, LAYOUT, px


class MainWindowAt144Dpi(mw.MainWindowCase):
    DPI = 144

    def test_layout_matches_the_table_at_this_dpi(self):
        self.check_layout(self.start_controls, self.start_window)

    def test_every_rectangle_is_the_96_dpi_one_scaled_by_one_and_a_half(self):
        client = self.start_window["client_rect"]
        for actual, twips in ((client["width"], CLIENT_TWIPS[0]),
                              (client["height"], CLIENT_TWIPS[1])):
            self.assertLessEqual(abs(actual - 1.5 * px(twips, 96)), 1, "client area")
        for control_id, kind, _, caption, twips, _ in LAYOUT:
            if twips is None:
                continue
            rect = mw.rect_tuple(self.start_controls[control_id]["rect"])
            # A link label may be wider than its table size: the font that
            # stands in for 宋体 does not scale its text by exactly 1.5.
            compared = rect[:2] if kind == "link" else rect
            with self.subTest(control=control_id, caption=caption):
                for value, base in zip(compared, twips):
                    self.assertLessEqual(abs(value - 1.5 * px(base, 96)), 1, rect)

    def test_window_has_a_fixed_size_and_the_start_state(self):
        self.check_window_frame(self.start_window)
        self.assertEqual(self.checks(self.start_controls), [1] * len(CHECK_IDS))
        self.assertEqual(self.start_window["focus_id"], mw.ID_COMMAND1)
        self.assert_hidden_stay_hidden(self.start_controls, "at start")

    def test_no_caption_is_clipped(self):
        self.check_captions_fit(self.read_controls())

    def test_clicks_reach_the_scaled_buttons_and_boxes(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.set_all(False)
        self.wait_controls(lambda c: c[ID_LABEL5]["text"] == "", "the pick to empty")
        last = len(CHECK_IDS) - 1
        self.click_control(CHECK_IDS[last])
        controls = self.wait_controls(lambda c: c[ID_TEXT1]["text"] == "pink",
                                      "pink alone in the list")
        self.assertEqual(self.checks(controls), [0] * last + [1])
        self.set_all(True)
        controls = self.wait_controls(lambda c: c[ID_LABEL5]["text"] != "", "a pick")
        self.assertIn(controls[ID_LABEL5]["text"], mw.COLOUR_NAMES)
        self.assert_hidden_stay_hidden(controls, "after clicks at 144 DPI")


if __name__ == "__main__":
    unittest.main(verbosity=2)
