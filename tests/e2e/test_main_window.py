#!/usr/bin/env python3
"""The live main window at 96 DPI, driven like a person would: its layout read
back to the pixel, its start state, the keyboard focus order, real mouse
clicks on the buttons, boxes, help button and links, and a screenshot."""

import os
import unittest

import main_window as mw
from main_window import (CHECK_IDS, COLOUR_NAMES, ID_COMMAND1, ID_COMMAND3, ID_LABEL5,
                         ID_TEXT1, LAYOUT, LINK_URLS, PALETTE, TAB_ORDER)

SCREENSHOT = mw.repo_path("docs", "velmora-96dpi.png")

# A pixel counts as a colour's when that channel is strong and the others are
# weak; the caption's anti-aliased edges fall outside, its strokes inside.
COLOUR_TESTS = {
    "red": lambda r, g, b: r >= 160 and g <= 90 and b <= 90,
    "green": lambda r, g, b: g >= 96 and r <= 60 and b <= 60,
    "blue": lambda r, g, b: b >= 160 and r <= 90 and g <= 90,
}


class MainWindowAt96Dpi(mw.MainWindowCase):
    DPI = 96

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.screenshot = cls._take_screenshot()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def _take_screenshot(cls):
        # The pointer is moved off the window so nothing shows a hover state,
        # and the picture is taken until two in a row agree: Wine copies the
        # window to the X screen a little after it is painted.
        cls.move_pointer(0, 0)
        window = cls.read_window()
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        previous = {}

        def stable():
            mw.save_png(cls.session, window["window_rect"], SCREENSHOT)
            with open(SCREENSHOT, "rb") as f:
                data = f.read()
            same = previous.get("data") == data
            previous["data"] = data
            return same
        cls.session.wait_until(stable, 20, interval=0.3, what="a steady screenshot")
        return {"window": window, "controls": cls.read_controls(),
                "image": mw.Image(SCREENSHOT)}

    # -- what the window is at start -------------------------------------------

    def test_layout_matches_the_table_to_the_pixel(self):
        self.check_layout(self.start_controls, self.start_window)
        self.check_layout(self.read_controls(), self.read_window())

    def test_window_has_a_fixed_size(self):
        self.check_window_frame(self.start_window)

    def test_starts_with_every_box_checked_and_focus_on_select_all(self):
        self.assertEqual(self.checks(self.start_controls), [1] * len(CHECK_IDS))
        self.assertEqual(self.start_window["focus_id"], ID_COMMAND1)
        self.assert_hidden_stay_hidden(self.start_controls, "at start")
        self.assertTrue(self.start_window["is_foreground"])

    def test_no_caption_is_clipped(self):
        self.check_captions_fit(self.read_controls())

    def test_screenshot_shows_captions_in_their_colours(self):
        shot = self.screenshot
        image = shot["image"]
        window_rect = shot["window"]["window_rect"]
        self.assertEqual((image.width, image.height),
                         (window_rect["width"], window_rect["height"]))
        # The title bar is part of the picture: the client area starts below
        # the window's top edge.
        self.assertGreater(shot["window"]["client_origin"]["y"], window_rect["top"])
        font, extents = self.measure_message_font([caption for _, caption, _ in PALETTE])
        text_start = font["check_width"]
        for index in (COLOUR_NAMES.index("red"), COLOUR_NAMES.index("green"),
                      COLOUR_NAMES.index("blue")):
            name, caption, _ = PALETTE[index]
            rect = shot["controls"][CHECK_IDS[index]]["screen_rect"]
            left = rect["left"] - window_rect["left"] + text_start
            top = rect["top"] - window_rect["top"]
            width = min(extents[caption]["cx"] + font["zero_width"],
                        rect["width"] - text_start)
            pixels = image.region(left, top, width, rect["height"])
            with self.subTest(caption=caption):
                counts = {colour: sum(1 for p in pixels if test(*p))
                          for colour, test in COLOUR_TESTS.items()}
                self.assertGreaterEqual(counts[name], 8, "%r shows %s" % (caption, counts))
                for other, count in counts.items():
                    if other != name:
                        self.assertEqual(count, 0, "%r shows %s" % (caption, counts))

    # -- the keyboard ------------------------------------------------------------

    def test_tab_walks_the_controls_in_order_and_wraps(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.click_control(ID_COMMAND1)
        self.session.wait_until(lambda: self.read_window()["focus_id"] == ID_COMMAND1, 10,
                                what="the focus on 全选")
        focus = ID_COMMAND1
        walked = []
        for expected in TAB_ORDER[1:] + TAB_ORDER[:1]:
            self.session.key("Tab")
            previous = focus
            window = self.session.wait_until(
                lambda: (lambda w: w if w["focus_id"] != previous else None)(self.read_window()),
                10, what="the focus to leave control %d" % previous)
            focus = window["focus_id"]
            walked.append(focus)
            self.assertEqual(focus, expected, "Tab walked %s" % walked)
        self.assertTrue(window["is_foreground"])
        self.assert_hidden_stay_hidden(self.read_controls(), "after Tab")

    # -- the mouse ---------------------------------------------------------------

    def test_select_none_and_select_all_set_every_box_and_the_pick(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.set_all(False)
        controls = self.wait_controls(
            lambda c: c[ID_LABEL5]["text"] == "" and c[ID_TEXT1]["text"] == "",
            "the pick and the list to empty")
        self.assert_hidden_stay_hidden(controls, "with no box checked")

        self.set_all(True)
        controls = self.wait_controls(lambda c: c[ID_LABEL5]["text"] != "",
                                      "a pick after 全选")
        self.assertIn(controls[ID_LABEL5]["text"], COLOUR_NAMES)
        self.assertEqual(controls[ID_TEXT1]["text"], mw.joined(COLOUR_NAMES))
        self.assert_hidden_stay_hidden(controls, "with every box checked")

    def test_clicking_a_box_toggles_only_that_box(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.set_all(True)
        for index in (COLOUR_NAMES.index("green"), COLOUR_NAMES.index("pink")):
            expected = [1] * len(CHECK_IDS)
            expected[index] = 0
            with self.subTest(box=COLOUR_NAMES[index]):
                self.click_control(CHECK_IDS[index])
                controls = self.wait_controls(lambda c: self.checks(c) != [1] * len(CHECK_IDS),
                                              "box %d to change" % index)
                self.assertEqual(self.checks(controls), expected)
                names = [n for i, n in enumerate(COLOUR_NAMES) if i != index]
                controls = self.wait_controls(
                    lambda c: c[ID_TEXT1]["text"] == mw.joined(names),
                    "the list without %s" % COLOUR_NAMES[index])
                self.assertIn(controls[ID_LABEL5]["text"], names)

                self.click_control(CHECK_IDS[index])
                controls = self.wait_controls(lambda c: self.checks(c)[index] == 1,
                                              "box %d to be checked again" % index)
                self.assertEqual(self.checks(controls), [1] * len(CHECK_IDS))

    def test_a_single_checked_box_is_always_the_pick(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.set_all(False)
        red = COLOUR_NAMES.index("red")
        self.click_control(CHECK_IDS[red])
        controls = self.wait_controls(
            lambda c: c[ID_LABEL5]["text"] == "red" and c[ID_TEXT1]["text"] == "red",
            "red to be the pick")
        self.assertEqual(self.checks(controls), [1] + [0] * (len(CHECK_IDS) - 1))
        self.click_control(CHECK_IDS[red])
        self.wait_controls(lambda c: c[ID_LABEL5]["text"] == "" and self.checks(c)[red] == 0,
                           "no pick once red is unchecked")
        self.set_all(True)

    def test_help_box_shows_the_text_and_ok_leaves_the_window_as_it_was(self):
        self.session.focus(mw.WINDOW_TITLE)
        self.addCleanup(self.dismiss_message_boxes)
        # A distinct state, so that a box that reset anything would show.
        self.set_all(True)
        yellow = COLOUR_NAMES.index("yellow")
        self.click_control(CHECK_IDS[yellow])
        before = self.wait_controls(lambda c: self.checks(c)[yellow] == 0, "yellow to clear")

        self.click_control(ID_COMMAND3, before)
        box = self.session.wait_until(
            lambda: (lambda m: m if m.get("found") else None)(self.probe("msgbox")),
            10, what="the help box")
        self.assertEqual(box["count"], 1)
        self.assertEqual(box["pid"], self.start_window["pid"])
        self.assertEqual(box["owner"], self.hwnd)
        self.assertEqual(box["title"], mw.HELP_TITLE)
        self.assertEqual(box["texts"], [mw.HELP_TEXT])
        self.assertEqual([(b["id"], b["text"]) for b in box["buttons"]], [(1, "OK")])
        self.assertTrue(box["has_icon"])
        self.assertEqual(self.icon_shown(box), "information")
        self.assertEqual(self.session.foreground()["hwnd"], box["hwnd"])

        self.click_at(*mw.centre(box["buttons"][0]["screen_rect"]))
        self.session.wait_until(lambda: not self.probe("msgbox")["found"], 10,
                                what="the help box to close")
        window = self.session.wait_until(
            lambda: (lambda w: w if w["is_foreground"] else None)(self.read_window()), 10,
            what="the window to be foreground again")
        after = self.read_controls()
        fields = ("text", "visible", "enabled", "check", "rect", "style")
        for control_id in sorted(before):
            if control_id in (ID_LABEL5,):
                continue  # the pick is redrawn every tick
            with self.subTest(control=control_id):
                self.assertEqual({f: after[control_id][f] for f in fields},
                                 {f: before[control_id][f] for f in fields})
        self.assertEqual(window["focus_id"], ID_COMMAND3)
        self.assert_hidden_stay_hidden(after, "after the help box")
        self.set_all(True)

    def dismiss_message_boxes(self):
        # A failed check must not leave a modal box over the window for the
        # tests that follow.
        for _ in range(5):
            if not self.session.probe("msgbox-press-ok")["found"]:
                return
            self.session.wait_until(lambda: not self.probe("msgbox")["found"], 10,
                                    what="the message box to close")

    def icon_shown(self, box):
        """Which system icon the box shows, found by drawing each on the
        box's background and comparing with the screen."""
        rect = box["icon_rect"]
        size = min(rect["width"], rect["height"])
        shot = self.session.tmp_path("help-box.png")
        self.session.screenshot(shot, (rect["left"], rect["top"], size, size))
        shown = mw.Image(shot).region(0, 0, size, size)
        background = "%02x%02x%02x" % shown[0]
        for name in ("information", "warning", "error", "question"):
            drawn = self.probe("icon-pixels", name, size, background)
            pixels = [tuple(int(row[i + k:i + k + 2], 16) for k in (0, 2, 4))
                      for row in drawn["rows"] for i in range(0, len(row), 6)]
            if drawn["drawn"] and pixels == shown:
                return name
        return None

    def test_link_labels_start_explorer_with_their_address_at_once(self):
        self.session.focus(mw.WINDOW_TITLE)
        watch = mw.ProcessWatch(self.session, LINK_URLS.values())
        self.addCleanup(watch.stop)
        self.addCleanup(self.close_foreign_windows)
        self.addCleanup(watch.end_all)
        captions = {row[0]: row[3] for row in LAYOUT if row[3] is not None}
        for label_id, url in sorted(LINK_URLS.items()):
            with self.subTest(label=label_id, url=url):
                self.click_control(label_id)
                # The window's own thread answers these reads, so they return
                # only while it is not waiting on what it started.
                controls = self.read_controls()
                for control_id, caption in captions.items():
                    self.assertEqual(controls[control_id]["text"], caption)
                try:
                    self.session.wait_until(lambda: self.explorer_with(watch, url), 20,
                                            what="explorer.exe with %s" % url)
                except TimeoutError as e:
                    self.fail("%s; the prefix ran %s" % (e, watch.seen()))
                # Whatever Wine started for the address (explorer, its
                # browser launcher) is ended before the next label.
                try:
                    self.session.wait_until(lambda: not watch.alive(), 10,
                                            what="the launched programs to end")
                except TimeoutError:
                    watch.end_all()
        self.assertEqual(self.close_foreign_windows(), [])

    @staticmethod
    def explorer_with(watch, url):
        """The arguments of an explorer.exe process given exactly `url`."""
        for _, args in watch.seen():
            for i, word in enumerate(args):
                if word.replace("\\", "/").split("/")[-1].lower() == "explorer.exe" \
                        and args[i + 1:] == [url]:
                    return args[i:]
        return None

    def close_foreign_windows(self):
        """Closes any top-level window that is not Velmora's; returns them."""
        foreign = [w for w in self.session.windows() if w["pid"] != self.start_window["pid"]]
        for w in foreign:
            self.session.probe("close", "hwnd:%d" % w["hwnd"])
        return [(w["title"], w["class"]) for w in foreign]


if __name__ == "__main__":
    unittest.main(verbosity=2)
