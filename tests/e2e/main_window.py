"""What the end-to-end tests expect of Velmora's main window, and a test case
base that runs one Velmora per class and reads the window back.

The tables here are written out on purpose rather than read from the sources:
the tests compare the live window with what the layout is meant to be, so a
slip in the program's own tables shows up as a failure.
"""

import os
import subprocess
import tempfile
import unittest

import wine_session

WINDOW_CLASS = "VelmoraForm1"
WINDOW_TITLE = "Velmora"

ID_FRAME1 = 100
ID_COMMAND1 = 101
ID_COMMAND2 = 102
ID_COMMAND3 = 103
ID_IMAGE1 = 104
ID_LABEL1, ID_LABEL2, ID_LABEL3, ID_LABEL4 = 111, 112, 113, 114
ID_LABEL5 = 115
ID_TEXT1 = 116
ID_CHECK1 = 200

CLIENT_TWIPS = (5640, 4920)

# (markup name, caption, width in twips) for Check1(0) to Check1(18); the left
# column (0-9) stands at 240 twips, the right one at 2880, rows every 360
# twips from 360, each 255 high.
PALETTE = [
    ("red", "Red - 纯红", 1335),
    ("orange", "Orange - 橙色", 1575),
    ("yellow", "Yellow - 纯黄", 1575),
    ("green", "Green - 纯绿", 1455),
    ("blue", "Blue - 纯蓝", 1335),
    ("indigo", "Indigo - 靛青(紫蓝色)", 2295),
    ("violet", "Violet - 紫罗兰", 1815),
    ("black", "Black - 纯黑", 1455),
    ("white", "White - 纯白", 1455),
    ("magenta", "Magenta - 洋红(品红 玫瑰红)", 2895),
    ("darkmagenta", "DarkMagenta - 深洋红", 2175),
    ("cyan", "Cyan - 青色", 1455),
    ("darkcyan", "DarkCyan - 暗青色", 1935),
    ("cornflowerblue", "CornflowerBlue - 矢车菊蓝", 2655),
    ("gray", "Gray - 灰色", 1455),
    ("lightgray", "LightGray - 浅灰色", 2055),
    ("darkgray", "DarkGray - 深灰色", 1935),
    ("darkgreen", "DarkGreen - 暗绿色", 2055),
    ("pink", "Pink - 粉红", 1335),
]
COLOUR_NAMES = [name for name, _, _ in PALETTE]
CHECK_IDS = [ID_CHECK1 + i for i in range(len(PALETTE))]


def _check_box_row(index):
    _, caption, width = PALETTE[index]
    left = 240 if index < 10 else 2880
    top = 360 + 360 * (index if index < 10 else index - 10)
    return (ID_CHECK1 + index, "check", "Button", caption, (left, top, width, 255), True)


# (id, kind, window class, caption, (left, top, width, height) in twips of the
# client area, visible). Text1 and Label5 only hold the picker's state.
LAYOUT = [
    (ID_FRAME1, "frame", "Button", "By Quorrin", (0, 0, 5655, 4575), True),
    (ID_COMMAND3, "button", "Button", "?", (5400, 120, 255, 300), True),
    (ID_COMMAND1, "button", "Button", "全选", (240, 4080, 975, 375), True),
    (ID_COMMAND2, "button", "Button", "全不选", (1440, 4080, 975, 375), True),
] + [_check_box_row(i) for i in range(len(PALETTE))] + [
    (ID_IMAGE1, "picture", "Static", "", (3000, 3720, 2625, 900), True),
    (ID_LABEL1, "link", "Static", "Starbound贴吧", (100, 4680, 1170, 180), True),
    (ID_LABEL2, "link", "Static", "星界边境中文论坛", (1540, 4680, 1440, 180), True),
    (ID_LABEL3, "link", "Static", "3DMGAME论坛", (3220, 4680, 990, 180), True),
    (ID_LABEL4, "link", "Static", "Starbound部落", (4420, 4680, 1170, 180), True),
    (ID_TEXT1, "hidden", "Edit", None, None, False),
    (ID_LABEL5, "hidden", "Static", None, None, False),
]
LINK_IDS = [ID_LABEL1, ID_LABEL2, ID_LABEL3, ID_LABEL4]

# The link labels are drawn in 9-point 宋体 with the GB2312 character set.
LINK_FONT = ("宋体", 9, 134)

TAB_ORDER = [ID_COMMAND1, ID_COMMAND2] + CHECK_IDS + [ID_COMMAND3]

HELP_TITLE = "使用说明"
HELP_TEXT = ("选择一个或多个想要的颜色（全不选则为不使用）\r\n"
             "聊天时会从选择的颜色中随机选一个调用\r\n"
             "\r\n"
             "交流Q群：待公布、待公布、待公布\r\n"
             "\r\n"
             "前置准备工作：\r\n"
             "打开storage文件夹里的starbound.config文件，\r\n"
             "Ctrl+F查找 \"ChatStop\" ，做如下修改：\r\n"
             "将 \"value\" : \"Esc\" 改成 \"value\" : \"\"")

LINK_URLS = {
    ID_LABEL1: "https://tieba.baidu.com/f?kw=starbound",
    ID_LABEL2: "https://tieba.baidu.com/f?kw=%E6%98%9F%E7%95%8C%E8%BE%B9%E5%A2%83",
    ID_LABEL3: "https://bbs.3dmgame.com/",
    ID_LABEL4: "https://steamcommunity.com/app/211820",
}


def px(twips, dpi):
    """Twips to pixels at `dpi`, rounded half up as the window's MulDiv does."""
    return (twips * dpi + 720) // 1440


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
