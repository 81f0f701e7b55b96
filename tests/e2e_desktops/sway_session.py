"""Today's wlroots desktop for the end-to-end tests: the machine's headless
sway (tests/e2e_wayland/wayland_session.py) starting the XWayland of the
Debian testing root (current_desktops_root.sh), 24.1 built with libei, as
a current sway does. sway offers that XWayland no EIS socket, so XWayland
drops XTEST input aimed at the seat keyboard until the first XTEST input
of any X client, when it fails to reach an EIS and takes XTEST input
itself again, on every keyboard: the road changes during the session.
XWayland drops XTEST input only on the keyboards it has at its start, so
its start is held until the seat keyboard exists, as in a desktop session
whose keyboard is there before any X client.

The root's XWayland runs on the machine through the root's own dynamic
loader and libraries, as sway's user; it reads the machine's XKB data.

    session = CurrentSwaySession(layout="fr")
"""

import os
import shutil
import sys
import tempfile

import psutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_wayland"))

from desktops_root import current_desktops_root, installed  # noqa: E402
from wayland_session import Compositor, SeatKeyboard, VIRTUAL_KEYBOARD, WaylandSession  # noqa: E402

LIBRARIES = "usr/lib/x86_64-linux-gnu"


def packages():
    return "%s, %s" % (installed(["sway"]), installed(["xwayland"], current_desktops_root()))


class CurrentSwaySession(WaylandSession):
    def __init__(self, layout="us", variant=""):
        root = current_desktops_root()
        # sway's user runs it: a folder of its own that user can read.
        self._launcher_folder = tempfile.mkdtemp(prefix="velmora-xwayland-", dir="/tmp")
        os.chmod(self._launcher_folder, 0o755)
        self.xwayland_binary = os.path.join(root, "usr", "bin", "Xwayland")
        launcher = os.path.join(self._launcher_folder, "Xwayland")
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nexec "%s" --library-path "%s" "%s" "$@"\n'
                    % (os.path.join(root, LIBRARIES, "ld-linux-x86-64.so.2"),
                       os.path.join(root, LIBRARIES), self.xwayland_binary))
        os.chmod(launcher, 0o755)
        self._launcher = launcher
        self._layout = (layout, variant)
        self._seat_keyboard = None
        try:
            super().__init__(layout, variant)
        except BaseException:
            shutil.rmtree(self._launcher_folder, ignore_errors=True)
            raise

    def _start_display(self, args):
        compositor = Compositor(self._folder("compositor"), xwayland_program=self._launcher,
                                hold_xwayland=True)
        try:
            self._seat_keyboard = SeatKeyboard(VIRTUAL_KEYBOARD, compositor.wayland_display,
                                               *self._layout,
                                               os.path.join(self.tmp, "virtual_keyboard.log"))
            compositor.release_xwayland()
        except BaseException:
            if self._seat_keyboard is not None:
                self._seat_keyboard.stop()
            compositor.stop()
            raise
        return compositor

    def _start_keyboard(self, layout, variant):
        return self._seat_keyboard

    def xwayland(self):
        """sway's XWayland, a psutil.Process (wlroots starts it in a process
        of its own, not sway's child)."""
        def ours(process):
            argv = process.info["cmdline"] or []
            return self.xwayland_binary in argv and self.display.new_display_var in argv
        processes = [p for p in psutil.process_iter(["cmdline"]) if ours(p)]
        # Its own short-lived children (xkbcomp, forked) carry its arguments
        # until they exec.
        found = [p for p in processes if p.ppid() not in {q.pid for q in processes}]
        if len(found) != 1:
            raise AssertionError("sway runs %d XWaylands of the root" % len(found))
        return found[0]

    def stop(self):
        super().stop()
        shutil.rmtree(self._launcher_folder, ignore_errors=True)
