"""The README's first command as a newcomer runs it: `./scripts/run.sh` and
`./scripts/run.sh --wine` with no display run the headless demo, exit 0,
print what the game received and save the screenshot whose path they print.

The demos set up their own displays; they are run with a clean environment
so nothing of the test's own (a display, a build folder) leaks into them.
"""

import json
import os
import re
import subprocess
import time

import pytest
from PIL import Image

from road_scenarios import MARKUP
from x11_session import REPO_ROOT

CHAT_LINES = ["hello", "gg wp", "see you at the outpost"]


def run_demo(args):
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("VELMORA_") and name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([os.path.join(REPO_ROOT, "scripts", "run.sh")] + args, cwd=REPO_ROOT,
                          env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=270)


def printed(output, label):
    found = re.findall(r"^%s: (.*)$" % label, output, re.MULTILINE)
    assert len(found) == 1, "one %r line expected in:\n%s" % (label, output)
    return found[0]


@pytest.mark.timeout(280)
@pytest.mark.parametrize("args, newline", [([], "\n"), (["--wine"], "\r")],
                         ids=["linux", "wine"])
def test_demo_types_a_markup_after_each_line_and_saves_its_screenshot(args, newline):
    started = time.time()
    demo = run_demo(args)
    output = demo.stdout + demo.stderr
    assert demo.returncode == 0, output

    received = printed(output, "received")
    pattern = "".join(re.escape(line) + re.escape(newline) + MARKUP for line in CHAT_LINES)
    assert re.fullmatch(pattern, json.loads(received)), received

    path = printed(output, "screenshot")
    assert os.path.isfile(path) and os.path.getmtime(path) >= started - 1, path
    with Image.open(path) as shot:
        assert shot.format == "PNG"
        # The window, its coloured captions and the game are on it, not an
        # empty screen.
        assert len(shot.convert("RGB").getcolors(1 << 24)) > 50
