"""The players' guide as every package carries it: 使用说明.txt, the plain
text scripts/guide_text.py writes from docs/players-guide.zh-CN.md.

    GUIDE_NAME                  its file name in every package
    check_guide(data, windows)  what a package holds is that text (as
                                Notepad reads it in the zip: a BOM and CR LF),
                                with no Markdown left in it
"""

import os
import re
import subprocess
import sys
import tempfile

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(REPO_ROOT, "scripts"))
from guide_text import WIDTH, width  # noqa: E402

GUIDE_NAME = "使用说明.txt"
TITLE = "Velmora 使用说明"
# Markdown's marks as a plain-text reader would see them raw.
MARKDOWN = re.compile(r"^#|^\s*\||\|\s*-{3}|`|\*\*|\]\(|^\s*[-*] |^\s*```", re.M)


def written_guide(windows):
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, GUIDE_NAME)
        subprocess.run([sys.executable, os.path.join(REPO_ROOT, "scripts", "guide_text.py")]
                       + (["--windows"] if windows else [])
                       + [os.path.join(REPO_ROOT, "docs", "players-guide.zh-CN.md"), target],
                       check=True, timeout=60)
        with open(target, "rb") as f:
            return f.read()


def check_guide(data, windows):
    assert data == written_guide(windows), "the package's guide is not today's"
    if windows:
        assert data.startswith(b"\xef\xbb\xbf")
        assert b"\n" not in data.replace(b"\r\n", b"")
        text = data[3:].decode("utf-8").replace("\r\n", "\n")
    else:
        text = data.decode("utf-8")
        assert "\r" not in text and not text.startswith("\ufeff")
    marks = [m.group(0) for m in MARKDOWN.finditer(text)]
    assert not marks, "Markdown left in the guide: %r" % marks[:10]
    assert text.splitlines()[0] == TITLE
    # A path or address too long for a line has one of its own.
    long_lines = [line for line in text.splitlines()
                  if width(line) > WIDTH and " " in line.strip()]
    assert not long_lines, long_lines[:5]
