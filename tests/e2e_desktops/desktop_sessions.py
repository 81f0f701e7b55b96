"""The desktops the desktop suite runs in, by name: how to start a session
of each with a keyboard layout, and what its XWayland is. A new desktop is
one more entry; every test of the suite then runs in it too.

    DESKTOPS[name].start(layout)  a session (an XwaylandSession subclass:
                                  X clients on its XWayland, keys from the
                                  compositor's seat keyboard, focus(window))
    DESKTOPS[name].libei          whether its XWayland is built with libei
                                  (XTEST input goes through the compositor)
    DESKTOPS[name].packages       what it runs, for the run's summary: a
                                  function that names the packages, or None

A session also offers xwayland(), its XWayland as a psutil.Process: the
tests check that the desktop's condition is real (libei or not).
"""

import collections
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kwin_session  # noqa: E402
from kwin_session import KWinSession  # noqa: E402

Desktop = collections.namedtuple("Desktop", "start libei packages", defaults=(None,))

DESKTOPS = {
    # Debian 12's KDE Plasma: KWin 5.27, XWayland 22.1.
    "kwin5": Desktop(lambda layout: KWinSession("kwin5", layout), libei=False,
                     packages=lambda: kwin_session.packages("kwin5")),
    # Today's KDE Plasma: KWin 6.7 hands its XWayland 24.1 an EIS socket.
    "kwin6": Desktop(lambda layout: KWinSession("kwin6", layout), libei=True,
                     packages=lambda: kwin_session.packages("kwin6")),
}

# (desktop, layout, seconds) of every session started, for the run's summary.
STARTS = []

# The time between one key event of the seat keyboard and the next: 50 ms a
# key, press and release, faster than a player types or presses Enter again.
# Velmora's markup comes back through the compositor a few milliseconds after
# the Enter's release, so a key much quicker than a player's can pass it there
# (at 8 ms, 6 of 75 runs of 50 Enters in a row had an Enter inside a markup).
PLAYER_PACE_MS = 25


def start_session(desktop, layout="us"):
    started = time.monotonic()
    session = DESKTOPS[desktop].start(layout)
    session.keyboard.pace(PLAYER_PACE_MS)
    STARTS.append((desktop, layout, time.monotonic() - started))
    return session
