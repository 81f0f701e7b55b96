"""The desktops the desktop suite runs in, by name: how to start a session
of each with a keyboard layout, and what its XWayland is. A new desktop is
one more entry; every test of the suite then runs in it too.

    DESKTOPS[name].start(layout)  a session (an XwaylandSession subclass:
                                  X clients on its XWayland, keys from the
                                  compositor's seat keyboard, focus(window))
    DESKTOPS[name].libei          whether its XWayland is built with libei
    DESKTOPS[name].chat_tested    whether the input-method test runs there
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
import mutter_session  # noqa: E402
from mutter_session import MutterSession  # noqa: E402
import sway_session  # noqa: E402
from sway_session import CurrentSwaySession  # noqa: E402

Desktop = collections.namedtuple("Desktop", "start libei chat_tested packages",
                                 defaults=(None,))

DESKTOPS = {
    # Debian 12's KDE Plasma: KWin 5.27, XWayland 22.1.
    "kwin5": Desktop(lambda layout: KWinSession("kwin5", layout), libei=False,
                     chat_tested=True,
                     packages=lambda: kwin_session.packages("kwin5")),
    # Today's KDE Plasma: KWin 6.7 hands its XWayland 24.1 an EIS socket.
    "kwin6": Desktop(lambda layout: KWinSession("kwin6", layout), libei=True,
                     chat_tested=True,
                     packages=lambda: kwin_session.packages("kwin6")),
    # Debian 12's GNOME: mutter 43, XWayland 22.1.
    "mutter43": Desktop(lambda layout: MutterSession("43", layout), libei=False,
                        chat_tested=True,
                        packages=lambda: mutter_session.packages("43")),
    # Today's GNOME: mutter 50 starts its XWayland 24.1 with -enable-ei-portal;
    # the player allows GNOME's question as velmora starts.
    "mutter50": Desktop(lambda layout: MutterSession("50", layout, consent="allow"),
                        libei=True, chat_tested=True,
                        packages=lambda: mutter_session.packages("50")),
    # Today's wlroots desktop: sway starts an XWayland 24.1 built with libei
    # and gives it no EIS, so XWayland takes XTEST input itself again from
    # the first XTEST input of any X client (velmora's, as it starts). The
    # SDL2 game stand-in's window is mapped there but never becomes a view
    # sway brings to the front, so the input-method test leaves it out; the
    # ordinary road with fcitx5 and IBus is e2e_ime's.
    "sway": Desktop(lambda layout: CurrentSwaySession(layout), libei=True,
                    chat_tested=False, packages=sway_session.packages),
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
