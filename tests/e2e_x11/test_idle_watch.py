"""The watch on a real X display, through its own connection's request
counter: a tick that finds nothing changed sends the server no request at
all, and every change (another window in front, a new title, a window that
goes away) still reaches the next tick's answer."""

import os
import re
import subprocess
import threading

import pytest

from x11_session import BUILD, Game, Session, wait_until

WATCH_REQUESTS = os.path.join(BUILD, "tests", "x11helpers", "watch_requests")
LINE = re.compile(r"requests=(\d+) hook=([01]) window=(0x[0-9a-f]+) title=(.*)")
# Ticks in a row that must send nothing once the answer has settled.
IDLE_TICKS = 20


class WatchProbe:
    """The watch_requests helper: one parsed line per tick."""

    def __init__(self, session):
        self.process = session.start([WATCH_REQUESTS], stdout=subprocess.PIPE)
        self.ticks = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stdout:
            match = LINE.match(raw.decode("utf-8", errors="replace").rstrip("\n"))
            if match:
                self.ticks.append((int(match.group(1)), match.group(2) == "1",
                                   int(match.group(3), 16), match.group(4)))

    def settle_on(self, title, hook):
        """Waits for the answer (title, hook), then for IDLE_TICKS ticks in a
        row that all give it and send no request; fails with what the last
        ticks did."""
        def idle_run():
            assert self.process.poll() is None, "the watch ended (exit %s)" % self.process.poll()
            recent = self.ticks[-IDLE_TICKS:]
            return len(recent) == IDLE_TICKS and all(
                requests == 0 and (t, h) == (title, hook) for requests, h, _, t in recent)
        try:
            wait_until(idle_run, 20, "%d idle ticks on %r" % (IDLE_TICKS, title))
        except AssertionError:
            raise AssertionError("last ticks (requests, hook, window, title): %r"
                                 % self.ticks[-IDLE_TICKS:])


def front(session, window_manager, window):
    if window_manager:
        session.xdotool("windowactivate", "--sync", window)
        wait_until(lambda: session.active_window() == window, 10, "the activation")
    else:
        session.focus(window)


@pytest.mark.parametrize("window_manager,kind", [
    pytest.param(False, "own", id="no-window-manager"),
    pytest.param(False, "xterm", id="no-window-manager-xterm-child-focus"),
    pytest.param(True, "own", id="openbox-active-window"),
])
def test_idle_ticks_send_no_request_and_changes_still_arrive(window_manager, kind):
    session = Session(window_manager=window_manager)
    try:
        game = Game(session, "Starbound", kind=kind)
        notes = Game(session, "Notes")
        probe = WatchProbe(session)

        front(session, window_manager, game.window)
        probe.settle_on("Starbound", True)

        front(session, window_manager, notes.window)
        probe.settle_on("Notes", False)

        # The window in front renames itself: only its property changes.
        renamed = "Notes \u2014 Starbound wiki"
        for name in ("_NET_WM_NAME", "WM_NAME"):
            session.run(["xprop", "-id", str(notes.window), "-f", name, "8u", "-set", name,
                         renamed])
        probe.settle_on(renamed, True)

        # The window in front goes away.
        notes_process = next(p for p in session.processes if p.args[-1] == notes.path)
        notes_process.kill()
        notes_process.wait()
        wait_until(lambda: probe.ticks and probe.ticks[-1][3] != renamed, 10,
                   "the watch to see the window go")
        title = "Starbound" if window_manager else ""  # openbox hands the game the focus
        probe.settle_on(title, bool(title))

        front(session, window_manager, game.window)
        probe.settle_on("Starbound", True)
    finally:
        session.stop()
