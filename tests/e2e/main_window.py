"""A test case base that runs one Velmora per class and reads its main
window back; the expected window is in expected_window.py."""

import os
import subprocess
import tempfile
import unittest

import wine_session

from expected_window import *  # noqa: F401,F403 (the expected window)
from expected_window import ID_LABEL5, WINDOW_CLASS, WINDOW_TITLE


def joined(names):
    return "\r\n".join(names)


def rect_tuple(rect):
    return (rect["left"], rect["top"], rect["width"], rect["height"])


def centre(rect):
    return (rect["left"] + rect["width"] // 2, rect["top"] + rect["height"] // 2)


class Image:
    """An RGB picture read through ImageMagick as binary PPM (no imaging
    module in the standard library)."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              capture_output=True, timeout=60).stdout
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected PPM header %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + 3 * self.width * self.height]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def region(self, left, top, width, height):
        return [self.pixel(x, y) for y in range(top, top + height)
                for x in range(left, left + width)]


class MainWindowCase(unittest.TestCase):
    """Runs one Velmora at DPI for the whole class; tests share it."""

    DPI = 96

    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.attach()
        try:
            if cls.DPI != wine_session.DEFAULT_DPI:
                cls.session.set_dpi(cls.DPI)
            cls.proc = cls.session.start_velmora()
            cls.hwnd = cls.session.wait_until(cls._found_window, 30,
                                              what="the Velmora window")["hwnd"]
            # The window exists while it is still being built; the first
            # pick shows that the picker's timer has run, so the program has
            # reached its message loop and the start is over. That state is
            # read before the test touches anything.
            cls.start_controls = cls.session.wait_until(cls._started, 30,
                                                        what="Velmora's first pick")
            cls.start_window = cls.read_window()
            cls.session.focus(WINDOW_TITLE)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    @classmethod
    def _found_window(cls):
        if cls.proc.poll() is not None:
            raise wine_session.SessionError("Velmora.exe exited with %s" % cls.proc.returncode)
        window = cls.probe("window", WINDOW_CLASS)
        return window if window.get("found") else None

    @classmethod
    def _started(cls):
        cls._found_window()
        controls = cls.read_controls()
        return controls if controls.get(ID_LABEL5, {}).get("text") else None

    # -- reading the window -----------------------------------------------------

    @classmethod
    def probe(cls, *args):
        # Now and then a Wine program fails to start while the machine is busy
        # (exit 1, nothing printed); that says nothing about the window, so
        # such a read is tried again. A probe that answered is never retried.
        for attempt in range(3):
            try:
                return cls.session.probe(*args)
            except wine_session.ProbeError as e:
                if "printed ''" not in str(e) or attempt == 2:
                    raise

    @classmethod
    def read_window(cls):
        window = cls.probe("window", "hwnd:%d" % cls.hwnd)
        if not window.get("found"):
            raise AssertionError("the Velmora window is gone")
        return window

    @classmethod
    def read_controls(cls):
        result = cls.probe("controls", "hwnd:%d" % cls.hwnd)
        if not result.get("found"):
            raise AssertionError("the Velmora window is gone")
        return {c["id"]: c for c in result["controls"]}

    def checks(self, controls):
        return [controls[i]["check"] for i in CHECK_IDS]

    def assert_hidden_stay_hidden(self, controls, moment):
        for control_id in (ID_TEXT1, ID_LABEL5):
            self.assertIn(control_id, controls, "control %d is missing" % control_id)
            self.assertFalse(controls[control_id]["visible"],
                             "control %d is visible %s" % (control_id, moment))
            style_visible = controls[control_id]["style"] & 0x10000000  # WS_VISIBLE
            self.assertFalse(style_visible, "control %d has WS_VISIBLE %s"
                             % (control_id, moment))

    def wait_controls(self, predicate, what, timeout=10.0):
        """Reads the controls until predicate(controls) holds; returns them."""
        last = {}

        def check():
            last["controls"] = self.read_controls()
            return last["controls"] if predicate(last["controls"]) else None
        try:
            return self.session.wait_until(check, timeout, interval=0.1, what=what)
        except TimeoutError as e:
            controls = last.get("controls", {})
            self.fail("%s; checks %s, pick %r, list %r" % (
                e, self.checks(controls) if controls else None,
                controls.get(ID_LABEL5, {}).get("text"),
                controls.get(ID_TEXT1, {}).get("text")))

    def click_control(self, control_id, controls=None):
        controls = controls or self.read_controls()
        self.click_at(*centre(controls[control_id]["screen_rect"]))

    @classmethod
    def move_pointer(cls, x, y):
        # "mousemove --sync" waits for the pointer to move, which it never
        # does when it is already there (a second click on the same box).
        where = dict(line.split("=", 1) for line in
                     cls.session.xdotool("getmouselocation", "--shell").split())
        if (int(where["X"]), int(where["Y"])) != (x, y):
            cls.session.xdotool("mousemove", "--sync", x, y)

    def click_at(self, x, y):
        self.move_pointer(x, y)
        self.session.xdotool("click", 1)

    def set_all(self, checked):
        """Clicks 全选 or 全不选 and waits for the boxes to follow."""
        self.click_control(ID_COMMAND1 if checked else ID_COMMAND2)
        value = 1 if checked else 0
        return self.wait_controls(lambda c: self.checks(c) == [value] * len(CHECK_IDS),
                                  "all boxes to be %s" % ("checked" if checked else "unchecked"))

    # -- checks shared by every DPI --------------------------------------------

    def measure_links(self):
        face, points, charset = LINK_FONT
        result = self.probe("font-extent", face, points, charset, self.DPI,
                            *[caption for i, _, _, caption, _, _ in LAYOUT if i in LINK_IDS])
        return {e["text"]: e for e in result["extents"]}

    def measure_message_font(self, texts):
        result = self.probe("message-font-extent", self.DPI, *texts)
        return result, {e["text"]: e for e in result["extents"]}

    def check_layout(self, controls, window):
        """Every control's class, caption, visibility and client rectangle."""
        dpi = self.DPI
        # The window's DPI shows in its sizes; the probe's own GetDpiForWindow
        # on another process's window is not used, as Wine 8 answers it from
        # the DPI the session started with.
        self.assertEqual((window["client_rect"]["width"], window["client_rect"]["height"]),
                         (px(CLIENT_TWIPS[0], dpi), px(CLIENT_TWIPS[1], dpi)),
                         "client area")
        self.assertEqual(sorted(controls), sorted(row[0] for row in LAYOUT),
                         "the window's controls")
        links = self.measure_links()
        for control_id, kind, cls, caption, twips, visible in LAYOUT:
            control = controls[control_id]
            with self.subTest(control=control_id, caption=caption):
                self.assertEqual(control["class"].lower(), cls.lower())
                self.assertEqual(control["visible"], visible)
                self.assertEqual(control["parent"], self.hwnd)
                if caption is not None:
                    self.assertEqual(control["text"], caption)
                if twips is None:
                    continue
                left, top, width, height = [px(t, dpi) for t in twips]
                if kind == "link":
                    # Sized to the caption when the face that stands in for
                    # 宋体 is wider than the one the layout was made for.
                    text = links[caption]
                    width = max(width, text["cx"])
                    height = max(height, text["cy"])
                self.assertEqual(rect_tuple(control["rect"]), (left, top, width, height))

    def check_captions_fit(self, controls):
        """No check box, button or frame caption is wider than its control."""
        dpi = self.DPI
        rows = [row for row in LAYOUT if row[1] in ("check", "button", "frame")]
        font, extents = self.measure_message_font([row[3] for row in rows])
        # The box is drawn first and the text starts a few pixels after it.
        check_glyph = font["check_width"] + max(font["zero_width"] // 2, px(60, dpi))
        # A push button's edge and focus rectangle take about 3 pixels a side.
        button_edges = 2 * px(45, dpi)
        for control_id, kind, _, caption, _, _ in rows:
            rect = controls[control_id]["rect"]
            text = extents[caption]
            with self.subTest(control=control_id, caption=caption):
                if kind == "check":
                    needed = check_glyph + text["cx"]
                elif kind == "button":
                    needed = button_edges + text["cx"]
                else:
                    needed = text["cx"]
                self.assertLessEqual(needed, rect["width"],
                                     "%r needs %d pixels in %s"
                                     % (caption, needed, rect_tuple(rect)))
                self.assertLessEqual(text["cy"], rect["height"],
                                     "%r is %d pixels high" % (caption, text["cy"]))
        return font

    def check_window_frame(self, window):
        self.assertFalse(window["has_thickframe"], "the window can be resized")
        self.assertFalse(window["has_maximizebox"], "the window has a maximize box")
        self.assertTrue(window["has_minimizebox"])
        self.assertTrue(window["has_caption"])
        self.assertTrue(window["has_sysmenu"])
        self.assertFalse(window["zoomed"])
        self.assertEqual(window["title"], WINDOW_TITLE)


def repo_path(*parts):
    root = os.environ.get("VELMORA_REPO_ROOT") or os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(root, *parts)


def save_png(session, rect, path):
    """A screenshot of `rect`, stripped of the time stamps ImageMagick adds so
    that an unchanged window gives an unchanged file."""
    with tempfile.NamedTemporaryFile(suffix=".png", dir=session.root) as shot:
        session.screenshot(shot.name, rect)
        subprocess.run(["convert", shot.name, "-strip", path], check=True,
                       capture_output=True, timeout=60)
    return path


# Runs apart from the test so that scanning /proc often does not slow the test
# itself; it notes each process of the session's prefix whose arguments hold
# one of the given strings, as "pid<TAB>arguments", once per pid and form.
_WATCH_SCRIPT = r"""
import os, sys, time
prefix, out_path, needles = sys.argv[1], sys.argv[2], sys.argv[3:]
marker = ("WINEPREFIX=" + prefix).encode()
seen = set()
deadline = time.monotonic() + 120
with open(out_path, "a") as out:
    while time.monotonic() < deadline:
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    args = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
                if not any(n in args for n in needles) or (entry, args) in seen:
                    continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
            except OSError:
                continue
            seen.add((entry, args))
            out.write("%s\t%s\n" % (entry, args))
            out.flush()
        time.sleep(0.005)
"""


class ProcessWatch:
    """Notes the processes of the session's prefix that carry any of the given
    strings in their arguments, however briefly they live."""

    def __init__(self, session, needles):
        self.session = session
        self.needles = list(needles)
        self.path = session.tmp_path("process-watch.txt")
        open(self.path, "w").close()
        self.proc = subprocess.Popen(
            ["python3", "-c", _WATCH_SCRIPT, session.prefix, self.path] + self.needles,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def seen(self):
        """[(pid, argument words)] noted so far."""
        with open(self.path) as f:
            lines = [line.rstrip("\n").split("\t", 1) for line in f if "\t" in line]
        return [(int(pid), args.split()) for pid, args in lines]

    def alive(self):
        """Noted processes that still run (zombies excluded)."""
        pids = {pid for pid, _ in self.seen()}
        return sorted(pid for pid in pids if wine_session._pid_alive(pid)
                      and any(n in wine_session._cmdline(pid) for n in self.needles))

    def end_all(self):
        """Ends every noted process that still runs, one pid at a time."""
        for pid in self.alive():
            for needle in self.needles:
                if needle in wine_session._cmdline(pid):
                    wine_session._kill_and_wait(pid, needle, timeout=5)
                    break

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
