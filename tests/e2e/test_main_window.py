"""The live main window at 96 and 144 DPI, driven like a person would: its
layout read back to the pixel, its start state, the keyboard focus order,
real mouse clicks on the buttons, boxes, help button and links, and the
captions' colours in a screenshot. The expected window is expected_window.py."""

import collections
import os
import subprocess
import sys

import psutil
import pytest

from conftest import output_dir
from expected_window import (CHECK_IDS, CLIENT_TWIPS, COLOUR_NAMES, HELP_TITLE, ID_COMMAND1,
                             ID_COMMAND3, ID_LABEL5, ID_TEXT1, LAYOUT, LINK_FONT, LINK_IDS, LINK_RGB,
                             LINK_URLS, PALETTE, TAB_ORDER, TICK_MS, WINDOW_TITLE, px)
from program_tables import caption_colours, help_text
from velmora_driver import Velmora, centre, joined

WS_VISIBLE = 0x10000000


@pytest.fixture(scope="module", params=[96, 144], ids=lambda dpi: "%ddpi" % dpi)
def form(request, wine):
    """One Velmora per DPI, its start state read before anything touches it."""
    wine.set_dpi(request.param)
    velmora = Velmora.start(wine)
    velmora.dpi = request.param
    velmora.start_window = velmora.window()
    velmora.focus()
    yield velmora
    wine.stop(velmora.proc)
    wine.set_dpi(96)


at_96_dpi = pytest.mark.parametrize("form", [96], indirect=True, ids=["96dpi"])
at_144_dpi = pytest.mark.parametrize("form", [144], indirect=True, ids=["144dpi"])


def rect_tuple(rect):
    return (rect["left"], rect["top"], rect["width"], rect["height"])


def assert_hidden_stay_hidden(controls, moment):
    for control_id in (ID_TEXT1, ID_LABEL5):
        assert control_id in controls, "control %d is missing" % control_id
        assert not controls[control_id]["visible"], "control %d is visible %s" % (
            control_id, moment)
        assert not controls[control_id]["style"] & WS_VISIBLE, \
            "control %d has WS_VISIBLE %s" % (control_id, moment)


def measure(form, command, *args):
    result = form.session.probe(command, *args)
    return result, {e["text"]: e for e in result["extents"]}


def measure_links(form):
    face, points, charset = LINK_FONT
    return measure(form, "font-extent", face, points, charset, form.dpi,
                   *[row[3] for row in LAYOUT if row[0] in LINK_IDS])[1]


def measure_message_font(form, texts):
    return measure(form, "message-font-extent", form.dpi, *texts)


# -- what the window is at start ---------------------------------------------------


@at_96_dpi
def test_both_timers_tick_every_100_ms(form):
    # As the window's own thread receives the ticks: a slower tick passes
    # every test that waits on what it observes, and only changes what a
    # quick Enter gets. The median of a few gaps holds on a busy machine.
    gaps = form.session.probe("tick-gaps", "hwnd:%d" % form.hwnd)
    assert gaps["answered"], "timers 1 and 2 did not tick often enough: %r" % gaps
    for timer in ("timer1_ms", "timer2_ms"):
        assert TICK_MS / 2 <= gaps[timer] <= TICK_MS * 2.5, gaps


def check_layout(form, controls, window):
    """Every control's class, caption, visibility and client rectangle."""
    dpi = form.dpi
    # The window's DPI shows in its sizes; the probe's own GetDpiForWindow on
    # another process's window is not used, as Wine 8 answers it from the DPI
    # the session started with.
    assert (window["client_rect"]["width"], window["client_rect"]["height"]) == \
        (px(CLIENT_TWIPS[0], dpi), px(CLIENT_TWIPS[1], dpi)), "client area"
    assert sorted(controls) == sorted(row[0] for row in LAYOUT), "the window's controls"
    links = measure_links(form)
    wrong = []
    for control_id, kind, cls, caption, twips, visible in LAYOUT:
        control = controls[control_id]
        actual = (control["class"].lower(), control["visible"], control["parent"],
                  control["text"] if caption is not None else None)
        expected = (cls.lower(), visible, form.hwnd, caption)
        if actual != expected:
            wrong.append((control_id, actual, expected))
        if twips is None:
            continue
        left, top, width, height = [px(t, dpi) for t in twips]
        if kind == "link":
            # Sized to the caption when the face that stands in for 宋体 is
            # wider than the one the layout was made for.
            width = max(width, links[caption]["cx"])
            height = max(height, links[caption]["cy"])
        if rect_tuple(control["rect"]) != (left, top, width, height):
            wrong.append((control_id, rect_tuple(control["rect"]), (left, top, width, height)))
    assert wrong == []


def test_layout_matches_the_table_to_the_pixel(form):
    check_layout(form, form.start_controls, form.start_window)
    check_layout(form, form.controls(), form.window())


def test_fixed_size_window_starts_all_checked_with_focus_on_select_all(form):
    window = form.start_window
    assert not window["has_thickframe"], "the window can be resized"
    assert not window["has_maximizebox"], "the window has a maximize box"
    assert window["has_minimizebox"] and window["has_caption"] and window["has_sysmenu"]
    assert not window["zoomed"]
    assert window["title"] == WINDOW_TITLE
    assert form.checks(form.start_controls) == [1] * len(CHECK_IDS)
    assert window["focus_id"] == ID_COMMAND1
    assert window["is_foreground"]
    assert_hidden_stay_hidden(form.start_controls, "at start")


def test_no_caption_is_clipped(form):
    controls = form.controls()
    dpi = form.dpi
    rows = [row for row in LAYOUT if row[1] in ("check", "button", "frame")]
    font, extents = measure_message_font(form, [row[3] for row in rows])
    # The box is drawn first and the text starts a few pixels after it.
    check_glyph = font["check_width"] + max(font["zero_width"] // 2, px(60, dpi))
    # A push button's edge and focus rectangle take about 3 pixels a side.
    button_edges = 2 * px(45, dpi)
    clipped = []
    for control_id, kind, _, caption, _, _ in rows:
        rect = controls[control_id]["rect"]
        text = extents[caption]
        needed = text["cx"] + {"check": check_glyph, "button": button_edges}.get(kind, 0)
        if needed > rect["width"] or text["cy"] > rect["height"]:
            clipped.append((caption, needed, text["cy"], rect_tuple(rect)))
    assert clipped == []


@at_144_dpi
def test_every_rectangle_is_the_96_dpi_one_scaled_by_one_and_a_half(form):
    client = form.start_window["client_rect"]
    for actual, twips in ((client["width"], CLIENT_TWIPS[0]),
                          (client["height"], CLIENT_TWIPS[1])):
        assert abs(actual - 1.5 * px(twips, 96)) <= 1, "client area"
    for control_id, kind, _, caption, twips, _ in LAYOUT:
        if twips is None:
            continue
        rect = rect_tuple(form.start_controls[control_id]["rect"])
        # A link label may be wider than its table size: the font that stands
        # in for 宋体 does not scale its text by exactly 1.5.
        compared = rect[:2] if kind == "link" else rect
        for value, base in zip(compared, twips):
            assert abs(value - 1.5 * px(base, 96)) <= 1, (caption, rect)


# -- the screen ---------------------------------------------------------------------


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


def drawn_colour(pixels):
    """The colour text was drawn in, from the pixels of the area it covers.

    Captions are smoothed, so most of their pixels blend the text colour
    with the background; the pixels furthest from the background (the most
    common colour) are the strokes' cores, drawn in the text colour itself.
    None when nothing but the background shows."""
    background = collections.Counter(pixels).most_common(1)[0][0]
    cores = sorted(pixels, key=lambda p: distance(p, background), reverse=True)[:5]
    if distance(cores[-1], background) < 40:
        return None, background
    return tuple(round(sum(c[i] for c in cores) / len(cores)) for i in range(3)), background


def assert_drawn_in(pixels, expected, what):
    """The text is drawn in `expected`: nearest to it of all the captions'
    colours, or, where it is the background colour, invisible."""
    colour, background = drawn_colour(pixels)
    if expected == background:
        assert colour is None, "%s shows %s on %s" % (what, colour, background)
        return
    assert colour is not None, "%s shows nothing on %s" % (what, background)
    nearest = min(caption_colours().values(), key=lambda c: distance(c, colour))
    assert (nearest, distance(colour, expected) < 60) == (expected, True), \
        "%s is drawn in %s, expected %s" % (what, colour, expected)


@at_96_dpi
def test_captions_and_links_are_drawn_in_their_colours(form):
    wine = form.session
    wine.move_pointer(0, 0)  # nothing may show a hover state
    window = form.window()
    frame = window["window_rect"]
    image = wine.steady_screenshot(frame)
    image.save(os.path.join(output_dir(), "velmora-%ddpi.png" % form.dpi))
    assert image.size == (frame["width"], frame["height"])
    # The title bar is part of the picture: the client area starts below the
    # window's top edge.
    assert window["client_origin"]["y"] > frame["top"]
    controls = form.controls()

    def area(rect, left_skip=0, width=None):
        left = rect["left"] - frame["left"] + left_skip
        width = rect["width"] - left_skip if width is None else width
        top = rect["top"] - frame["top"]
        return image.crop((left, top, left + width, top + rect["height"]))

    font, extents = measure_message_font(form, [caption for _, caption, _ in PALETTE])
    # The box is drawn first and the text starts a few pixels after it.
    text_start = font["check_width"] + max(font["zero_width"] // 2, px(60, form.dpi))
    failures = []
    for index, (name, caption, _) in enumerate(PALETTE):
        rect = controls[CHECK_IDS[index]]["screen_rect"]
        width = min(extents[caption]["cx"], rect["width"] - text_start)
        try:
            assert_drawn_in(list(area(rect, text_start, width).getdata()),
                            caption_colours()[name], caption)
        except AssertionError as e:
            failures.append(str(e))
    assert failures == []

    links = measure_links(form)
    for label_id in LINK_IDS:
        caption = controls[label_id]["text"]
        crop = area(controls[label_id]["screen_rect"])
        rows = [[crop.getpixel((x, y)) for x in range(crop.width)] for y in range(crop.height)]
        # An underline is one row of the link's colour as wide as its text.
        blue = [sum(1 for p in row if p == LINK_RGB) for row in rows]
        underline = blue.index(max(blue))
        assert max(blue) >= 0.9 * links[caption]["cx"], (caption, blue)
        assert_drawn_in([p for y, row in enumerate(rows) if y != underline for p in row],
                        LINK_RGB, caption)


# -- the keyboard and the mouse -----------------------------------------------------------


@at_96_dpi
def test_tab_walks_the_controls_in_order_and_wraps(form):
    wine = form.session
    form.focus()
    form.click(ID_COMMAND1)
    wine.wait_until(lambda: form.window()["focus_id"] == ID_COMMAND1, 10,
                    what="the focus on 全选")
    walked = [ID_COMMAND1]
    for _ in TAB_ORDER:
        wine.key("Tab")
        previous = walked[-1]
        window = wine.wait_until(
            lambda: (lambda w: w if w["focus_id"] != previous else None)(form.window()),
            10, what="the focus to leave control %d" % previous)
        walked.append(window["focus_id"])
    assert walked == TAB_ORDER + TAB_ORDER[:1]
    assert window["is_foreground"]
    assert_hidden_stay_hidden(form.controls(), "after Tab")


def test_select_none_and_select_all_set_every_box_and_the_pick(form):
    form.focus()
    form.set_all(False)
    controls = form.wait_controls(
        lambda c: c[ID_LABEL5]["text"] == "" and c[ID_TEXT1]["text"] == "",
        "the pick and the list to empty")
    assert_hidden_stay_hidden(controls, "with no box checked")

    controls = form.set_all(True)
    assert controls[ID_LABEL5]["text"] in COLOUR_NAMES
    assert controls[ID_TEXT1]["text"] == joined(COLOUR_NAMES)
    assert_hidden_stay_hidden(controls, "with every box checked")


def test_a_single_checked_box_is_always_the_pick(form):
    form.focus()
    # The first box of the left column, and at 144 DPI the last of the right
    # one, where a click lands only if the layout scaled.
    name = {96: "red", 144: "pink"}[form.dpi]
    index = COLOUR_NAMES.index(name)
    controls = form.select_only(index)
    assert controls[ID_TEXT1]["text"] == name
    assert form.checks(controls) == [int(i == index) for i in range(len(CHECK_IDS))]
    form.click(CHECK_IDS[index])
    form.wait_controls(lambda c: c[ID_LABEL5]["text"] == "" and form.checks(c)[index] == 0,
                       "no pick once %s is unchecked" % name)
    form.set_all(True)


@at_96_dpi
def test_clicking_a_box_toggles_only_that_box(form):
    form.focus()
    form.set_all(True)
    for index in (COLOUR_NAMES.index("green"), COLOUR_NAMES.index("pink")):
        expected = [1] * len(CHECK_IDS)
        expected[index] = 0
        form.click(CHECK_IDS[index])
        controls = form.wait_controls(lambda c: form.checks(c) != [1] * len(CHECK_IDS),
                                      "box %d to change" % index)
        assert form.checks(controls) == expected
        names = [n for i, n in enumerate(COLOUR_NAMES) if i != index]
        controls = form.wait_controls(lambda c: c[ID_TEXT1]["text"] == joined(names),
                                      "the list without %s" % COLOUR_NAMES[index])
        assert controls[ID_LABEL5]["text"] in names

        form.click(CHECK_IDS[index])
        controls = form.wait_controls(lambda c: form.checks(c)[index] == 1,
                                      "box %d to be checked again" % index)
        assert form.checks(controls) == [1] * len(CHECK_IDS)


def dismiss_message_boxes(wine):
    # A failed check must not leave a modal box over the window for the tests
    # that follow.
    for _ in range(5):
        if not wine.probe("msgbox-press-ok")["found"]:
            return
        wine.wait_until(lambda: not wine.probe("msgbox")["found"], 10,
                        what="the message box to close")


@at_96_dpi
def test_help_box_shows_the_text_and_ok_leaves_the_window_as_it_was(form):
    wine = form.session
    form.focus()
    try:
        # A distinct state, so that a box that reset anything would show.
        form.set_all(True)
        yellow = COLOUR_NAMES.index("yellow")
        form.click(CHECK_IDS[yellow])
        before = form.wait_controls(lambda c: form.checks(c)[yellow] == 0, "yellow to clear")

        form.click(ID_COMMAND3, before)
        box = wine.wait_until(lambda: (lambda m: m if m.get("found") else None)(
            wine.probe("msgbox")), 10, what="the help box")
        assert box["count"] == 1
        assert box["pid"] == form.start_window["pid"]
        assert box["owner"] == form.hwnd
        assert box["title"] == HELP_TITLE
        assert box["texts"] == [help_text()]
        assert [(b["id"], b["text"]) for b in box["buttons"]] == [(1, "OK")]
        assert box["has_icon"]
        assert wine.probe("msgbox-icon")["icon"] == "information"
        # The box shows a moment before it is made the foreground window.
        wine.wait_until(lambda: wine.foreground()["hwnd"] == box["hwnd"], 10,
                        what="the help box to be the foreground window")

        form.session.click(*centre(box["buttons"][0]["screen_rect"]))
        wine.wait_until(lambda: not wine.probe("msgbox")["found"], 10,
                        what="the help box to close")
        window = wine.wait_until(
            lambda: (lambda w: w if w["is_foreground"] else None)(form.window()), 10,
            what="the window to be foreground again")
        after = form.controls()
        fields = ("text", "visible", "enabled", "check", "rect", "style")
        changed = {i: ({f: after[i][f] for f in fields}, {f: before[i][f] for f in fields})
                   for i in sorted(before) if i != ID_LABEL5  # the pick is redrawn every tick
                   and any(after[i][f] != before[i][f] for f in fields)}
        assert changed == {}
        assert window["focus_id"] == ID_COMMAND3
        assert_hidden_stay_hidden(after, "after the help box")
    finally:
        dismiss_message_boxes(wine)
    form.set_all(True)


# Runs apart from the test so that scanning the processes often does not slow
# the test itself; it notes each process of the session's prefix whose
# arguments hold one of the given strings, as "pid<TAB>arguments", once per
# pid and form, however briefly it lives.
_WATCH_SCRIPT = r"""
import sys, time, psutil
prefix, out_path, needles = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
ready = False
deadline = time.monotonic() + 120
with open(out_path, "a") as out:
    while time.monotonic() < deadline:
        for proc in psutil.process_iter(["cmdline"]):
            try:
                args = " ".join(proc.info["cmdline"] or [])
                if not any(n in args for n in needles) or (proc.pid, args) in seen:
                    continue
                if proc.environ().get("WINEPREFIX") != prefix:
                    continue
            except psutil.Error:
                continue
            seen.add((proc.pid, args))
            out.write("%d\t%s\n" % (proc.pid, args))
            out.flush()
        if not ready:
            ready = True
            out.write("ready\n")
            out.flush()
        time.sleep(0.005)
"""


class ProcessWatch:
    """Notes the processes of the session's prefix that carry any of the
    given strings in their arguments."""

    def __init__(self, wine, needles):
        self.needles = list(needles)
        self.path = wine.tmp_path("process-watch.txt")
        open(self.path, "w").close()
        self.proc = psutil.Popen([sys.executable, "-c", _WATCH_SCRIPT, wine.prefix, self.path]
                                 + self.needles, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A program started before the watch's first look could come and go
        # unseen: the watch says when it has looked once.
        wine.wait_until(lambda: "ready\n" in open(self.path).read(), 30,
                        what="the process watch's first look")

    def seen(self):
        """[(pid, argument words)] noted so far."""
        with open(self.path) as f:
            lines = [line.rstrip("\n").split("\t", 1) for line in f if "\t" in line]
        return [(int(pid), args.split()) for pid, args in lines]

    def alive(self):
        """The noted processes that still run (zombies excluded)."""
        alive = []
        for pid in {pid for pid, _ in self.seen()}:
            try:
                proc = psutil.Process(pid)
                if proc.status() != psutil.STATUS_ZOMBIE and \
                        any(n in " ".join(proc.cmdline()) for n in self.needles):
                    alive.append(proc)
            except psutil.Error:
                continue
        return alive

    def stop(self):
        from wine_harness import end_processes
        end_processes(self.alive())
        end_processes([self.proc])


def explorer_with(watch, url):
    """The arguments of an explorer.exe process given exactly `url`."""
    for _, args in watch.seen():
        for i, word in enumerate(args):
            if word.replace("\\", "/").split("/")[-1].lower() == "explorer.exe" \
                    and args[i + 1:] == [url]:
                return args[i:]
    return None


@at_96_dpi
def test_link_labels_start_explorer_with_their_address_at_once(form):
    wine = form.session
    form.focus()
    watch = ProcessWatch(wine, LINK_URLS.values())
    captions = {row[0]: row[3] for row in LAYOUT if row[3] is not None}
    try:
        for label_id, url in sorted(LINK_URLS.items()):
            form.click(label_id)
            # The window's own thread answers these reads, so they return only
            # while it is not waiting on what it started.
            controls = form.controls()
            assert {i: controls[i]["text"] for i in captions} == captions
            try:
                wine.wait_until(lambda: explorer_with(watch, url), 20,
                                what="explorer.exe with %s" % url)
            except TimeoutError as e:
                pytest.fail("%s; the prefix ran %s" % (e, watch.seen()))
            # Whatever Wine started for the address (explorer, its browser
            # launcher) is ended before the next label.
            try:
                wine.wait_until(lambda: not watch.alive(), 10,
                                what="the launched programs to end")
            except TimeoutError:
                from wine_harness import end_processes
                end_processes(watch.alive())
    finally:
        watch.stop()
        foreign = [w for w in wine.windows() if w["pid"] != form.start_window["pid"]]
        for w in foreign:
            wine.probe("close", "hwnd:%d" % w["hwnd"])
    assert [(w["title"], w["class"]) for w in foreign] == []
