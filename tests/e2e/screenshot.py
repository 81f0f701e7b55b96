#!/usr/bin/env python3
"""Refreshes docs/velmora-96dpi.png, the README's picture of the window
(scripts/screenshot.sh runs it): Velmora at 96 DPI on a virtual display,
untouched since its start, photographed once its picture is steady.

    python3 tests/e2e/screenshot.py [OUTPUT.png]
"""

import os
import sys

sys.dont_write_bytecode = True

import wine_harness  # noqa: E402
from velmora_driver import Velmora  # noqa: E402


def main(argv):
    output = argv[1] if len(argv) > 1 else os.path.join(wine_harness.REPO_ROOT, "docs",
                                                         "velmora-96dpi.png")
    with wine_harness.WineSession() as wine:
        velmora = Velmora.start(wine)
        velmora.focus()
        wine.move_pointer(0, 0)  # nothing may show a hover state
        image = wine.steady_screenshot(velmora.window()["window_rect"])
    # No time stamps or other metadata: an unchanged window gives an unchanged file.
    image.save(output, optimize=True)
    print("screenshot: %s (%dx%d)" % (output, image.width, image.height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
