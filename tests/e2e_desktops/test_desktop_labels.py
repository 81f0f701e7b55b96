"""What the player is told to click in the desktops' questions is what the
desktops show in simplified Chinese: the labels named by the box about held
keys, the players' guide, docs/wayland.md and the README, read against the
desktops' own translation catalogues, GNOME's portal and KWin's, from the
Debian testing root that holds them."""

import gettext
import os
import re

import pytest

from desktops_root import current_desktops_root
from program_tables import keys_held_back_text

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Each label as its desktop's source names it: (catalogue, context, text);
# "%1" is the program's name.
GNOME_LABELS = [
    ("xdg-desktop-portal-gnome", None, "Remote Desktop"),
    ("xdg-desktop-portal-gnome", None, "Allow Remote _Interaction"),
    ("xdg-desktop-portal-gnome", None, "_Share"),
]
KDE_LABELS = [
    ("kwin", "@title:window", "Remote Control"),
    ("kwin", "@action:button Allow control of input devices", "Allow"),
]
# Named where a player is told what else the windows hold.
OTHER_LABELS = [
    ("xdg-desktop-portal-gnome", None, "_Cancel"),
    ("kwin", "@action:button Deny control of input devices", "Deny"),
    ("kwin", "@option:check, %1 is the application name. This option always allow apps "
             "claiming to be a given application name to control input devices",
     "Always allow apps claiming to be %1"),
]


def shown(catalogue, context, text):
    """The label as the desktop shows it in zh_CN: its translation, with the
    mnemonic's mark taken out and its letter hint ("(_S)") left off, as a
    player names the button."""
    translation = gettext.translation(catalogue, localedir=os.path.join(
        current_desktops_root(), "usr", "share", "locale"), languages=["zh_CN"])
    chinese = translation.pgettext(context, text) if context else translation.gettext(text)
    assert chinese != text, "%s has no zh_CN text for %r" % (catalogue, text)
    chinese = re.sub(r"\(_\w\)$", "", chinese).replace("_", "")
    return chinese.replace("%1", "velmora")


def document(name):
    if name == "the box about held keys":
        return keys_held_back_text()
    with open(os.path.join(REPO_ROOT, name), encoding="utf-8") as f:
        return f.read()


# Each with whether it is written in Chinese.
DOCUMENTS = [("the box about held keys", True), ("docs/players-guide.zh-CN.md", True),
             ("docs/wayland.md", False), ("README.md", False)]
# A Chinese label in quotes, as the Chinese texts write it (“…”) and the
# English ones ("…").
QUOTED_CHINESE = re.compile(r"[“\"]([^”\"\n]*[\u4e00-\u9fff][^”\"\n]*)[”\"]")
# Told to act on one: 点“…”, 打开“…”, ... (the Chinese texts).
CLICKED = re.compile(r"(?:点|点击|打开|勾上|勾选|按)“([^”\n]+)”")


@pytest.mark.parametrize("name", [name for name, _ in DOCUMENTS])
def test_every_question_label_is_named_as_the_desktop_shows_it(name):
    text = document(name)
    labels = [shown(*label) for label in GNOME_LABELS + KDE_LABELS]
    quoted = set(QUOTED_CHINESE.findall(text))
    missing = [label for label in labels if label not in quoted]
    assert not missing, "%s does not name %s" % (name, missing)


@pytest.mark.parametrize("name, chinese", DOCUMENTS)
def test_no_other_label_is_named_for_the_questions(name, chinese):
    """In a Chinese text, whatever the player is told to click is a label of
    one of the desktops' questions, or one of the other windows' the text
    names elsewhere; in an English one, every Chinese word in quotes is a
    desktop's label."""
    text = document(name)
    labels = {shown(*label) for label in GNOME_LABELS + KDE_LABELS + OTHER_LABELS}
    if chinese:
        named = set()
        for line in text.splitlines():
            if re.search("远程桌面|远程控制", line):
                named.update(CLICKED.findall(line))
    else:
        named = set(QUOTED_CHINESE.findall(text))
    assert named - labels == set(), "%s names %s, which no desktop shows" % (
        name, sorted(named - labels))
