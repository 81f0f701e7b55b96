"""The Linux Form1 against the independent table of the expected window, at
96 and 144 DPI: the real Form1 class read from inside (form1_dump: Qt's
controls are not X windows), and the live program's X window, links and
help button from outside."""

import json
import os
import subprocess

import pytest

from expected_window import (CHECK_IDS, CLIENT_TWIPS, HELP_TITLE, ID_COMMAND1, LAYOUT,
                             LINK_FONT, LINK_IDS, LINK_RGB, LINK_URLS, PALETTE, TAB_ORDER,
                             TICK_MS, TIMER_NAMES, WINDOW_TITLE)
from program_tables import caption_colours, help_text
from x11_session import FORM1_DUMP, LINK_FONT_FACES, Session, Velmora, px, wait_until


def qt_name(rgb):
    """A colour as Qt's QColor.name() writes it: #rrggbb."""
    return "#%02x%02x%02x" % rgb


# The face the program carries for its links; no 宋体 is installed here.
CARRIED_LINK_FACE = "Velmora Link Song"
KINDS = {"frame": "frame", "button": "button", "check": "check", "picture": "picture",
         "link": "label", "hidden": None}


@pytest.fixture(scope="module", params=[96, 144])
def dpi_session(request):
    s = Session(dpi=request.param)
    s.dpi = request.param
    yield s
    s.stop()


def form1_dump(env):
    out = subprocess.run([FORM1_DUMP], env=env, capture_output=True, text=True, timeout=60,
                         check=True).stdout
    return json.loads(out)


@pytest.fixture(scope="module")
def dump(dpi_session):
    return form1_dump(dpi_session.env)


def expected_rect(rect, dpi):
    return [px(v, dpi) for v in rect]


def test_window_title_size_and_colour(dump, dpi_session):
    dpi = dpi_session.dpi
    window = dump["window"]
    size = [px(CLIENT_TWIPS[0], dpi), px(CLIENT_TWIPS[1], dpi)]
    assert window["dpi"] == dpi
    assert window["title"] == WINDOW_TITLE
    assert window["rect"][2:] == size
    assert window["minimum"] == size and window["maximum"] == size  # not resizable
    assert window["maximize_button"] is False


@pytest.mark.parametrize("row", LAYOUT, ids=lambda row: str(row[0]))
def test_each_control_against_the_table(dump, dpi_session, row):
    control_id, kind, _, caption, rect, visible = row
    dpi = dpi_session.dpi
    control = next(c for c in dump["controls"] if c["id"] == control_id)
    assert control["visible"] == visible
    if not visible:  # Text1 and Label5: the picker's storage, never shown
        assert control["kind"] == "hidden"
        assert control["takes_focus"] is False
        return
    assert control["kind"] == KINDS[kind]
    assert control["caption"] == caption
    want = expected_rect(rect, dpi)
    if kind == "link":
        # Sized to fit its caption: never smaller than the table, same place.
        assert control["rect"][:2] == want[:2]
        assert control["rect"][2] >= want[2] and control["rect"][3] >= want[3]
        family, points, _ = LINK_FONT
        assert control["font"]["family"] == family
        assert control["font"]["pixel_size"] == round(points * dpi / 72)
        assert control["font"]["underline"] is True
        assert control["font"]["drawn_with"] == CARRIED_LINK_FACE
        assert control["text_colour"] == qt_name(LINK_RGB)
    else:
        assert control["rect"] == want
    if kind == "check":
        assert control["checked"] is True
        # The colour the program holds for the box's markup, whatever it is.
        markup = PALETTE[CHECK_IDS.index(control_id)][0]
        assert control["text_colour"] == qt_name(caption_colours()[markup])
    if kind == "picture":
        assert control["picture_size"] == [175, 60]


@pytest.mark.parametrize("label_id", LINK_IDS)
def test_link_caption_ends_inside_the_client_area(dump, dpi_session, label_id):
    # The labels' places leave room only for 宋体's metrics (Chinese one em,
    # Latin half an em): a face with wider Latin pushes "Starbound部落" past
    # the window's right edge. The caption's own extent is measured, so a
    # label that clipped its text would not hide it.
    dpi = dpi_session.dpi
    control = next(c for c in dump["controls"] if c["id"] == label_id)
    left, top, width, height = control["rect"]
    text_width, text_height = control["text_size"]
    assert text_width <= width and text_height <= height
    client_width, client_height = px(CLIENT_TWIPS[0], dpi), px(CLIENT_TWIPS[1], dpi)
    assert left + text_width <= client_width, control["font"]["drawn_with"]
    assert top + text_height <= client_height, control["font"]["drawn_with"]


def test_carried_link_face_draws_each_caption_as_the_system_uming_does():
    # The program carries a cut of AR PL UMing instead of mapping the whole
    # 20 MB collection. Cut right, it draws every link caption exactly as
    # the system's copy does, at each DPI: every character in the face, the
    # same advance and line, the same pixels (hinting included).
    dpis = ["96", "120", "144", "192"]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([LINK_FONT_FACES] + dpis, env=env, capture_output=True, text=True,
                         timeout=60, check=True).stdout
    result = json.loads(out)
    assert result["carried_family"] == CARRIED_LINK_FACE
    assert len(result["captions"]) == len(LINK_IDS) * len(dpis)
    for drawn in result["captions"]:
        where = "%s at %s DPI" % (drawn["caption"], drawn["dpi"])
        assert drawn["carried"]["drawn_with"] == CARRIED_LINK_FACE, where
        assert drawn["system"]["drawn_with"] == "AR PL UMing CN", where
        assert drawn["carried"]["all_in_face"] and drawn["system"]["all_in_face"], where
        for figure in ("advance", "height"):
            assert drawn["carried"][figure] == drawn["system"][figure], (where, figure)
        assert drawn["pixels"]["inked"] > 0 and drawn["pixels"]["differing"] == 0, (where, drawn)


def test_both_timers_tick_every_100_ms(dump):
    # Read as the window set them: a slower tick passes every test that
    # waits on what it observes, and only changes what a quick Enter gets.
    assert dump["window"]["timers"] == {name: TICK_MS for name in TIMER_NAMES}


def test_focus_starts_on_select_all_and_tab_walks_the_table_order(dump):
    assert dump["focus"] == ID_COMMAND1
    assert dump["tab_walk"][:len(TAB_ORDER)] == TAB_ORDER[1:] + TAB_ORDER[:1]
    takes_focus = sorted(c["id"] for c in dump["controls"] if c["takes_focus"])
    assert takes_focus == sorted(TAB_ORDER)


def test_help_button_shows_the_instructions(dump):
    assert dump["help"] == {"title": HELP_TITLE, "text": help_text(), "icon": "information",
                            "buttons": ["OK"], "modal": True}


@pytest.mark.parametrize("locale, button", [("zh_CN.UTF-8", "确定"), ("zh_TW.UTF-8", "確定")])
def test_in_a_chinese_locale_the_boxes_buttons_are_chinese(locale, button):
    """Qt's own texts come from Qt's translations for the player's locale."""
    session = Session()
    try:
        help_box = form1_dump(dict(session.env, LANG=locale))["help"]
    finally:
        session.stop()
    assert help_box["buttons"] == [button]


@pytest.fixture(scope="module")
def live(dpi_session):
    return Velmora(dpi_session)


def test_live_window_is_titled_sized_centred_and_fixed(dpi_session, live):
    dpi = dpi_session.dpi
    x, y, width, height = dpi_session.geometry(live.window)
    assert (width, height) == (px(CLIENT_TWIPS[0], dpi), px(CLIENT_TWIPS[1], dpi))
    assert (x, y) == ((1280 - width) // 2, (1024 - height) // 2)
    for name in ("WM_NAME", "_NET_WM_NAME"):
        assert dpi_session.window_property(live.window, name).split(" = ", 1)[1].strip() \
            == '"%s"' % WINDOW_TITLE
    hints = dpi_session.window_property(live.window, "WM_NORMAL_HINTS")
    assert "minimum size: %d by %d" % (width, height) in hints
    assert "maximum size: %d by %d" % (width, height) in hints


@pytest.mark.parametrize("label_id", LINK_IDS)
def test_link_label_opens_its_page_with_xdg_open(dpi_session, live, label_id):
    dpi = dpi_session.dpi
    rect = dict((row[0], row[4]) for row in LAYOUT)[label_id]
    before = len(dpi_session.opened())
    dpi_session.click(live.window, px(rect[0], dpi) + 4, px(rect[1], dpi) + px(rect[3], dpi) // 2)
    calls = wait_until(lambda: (lambda c: c if len(c) > before else None)(dpi_session.opened()),
                       10, "xdg-open to be called")
    assert calls[before:] == [[LINK_URLS[label_id]]]
    assert live.process.poll() is None


def test_the_desktops_xft_dpi_setting_wins_over_the_screens_own():
    """Desktops set their scaling in the Xft.dpi resource; the X screen's
    own resolution counts only without it."""
    session = Session(dpi=96)
    try:
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 144\n", text=True, env=session.env,
                       check=True, timeout=30)
        out = subprocess.run([FORM1_DUMP], env=session.env, capture_output=True, text=True,
                             timeout=60, check=True).stdout
        window = json.loads(out)["window"]
        assert window["dpi"] == 144
        assert window["rect"][2:] == [px(CLIENT_TWIPS[0], 144), px(CLIENT_TWIPS[1], 144)]
    finally:
        session.stop()
