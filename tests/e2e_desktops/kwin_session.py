"""KDE Plasma sessions for the end-to-end tests: a headless KWin with its
XWayland, keys from KWin's own seat keyboard, and everything
tests/e2e_wayland/wayland_session.py's XwaylandSession offers (velmora, the
game stand-ins, xdotool, xprop, the raw event watch) on XWayland's display.

    from kwin_session import KWinSession
    session = KWinSession("kwin6", layout="fr")
    try:
        game = Game(session, "Starbound")
        session.focus(game.window)       # as a pager asks KWin
        session.type("gg\\n")             # KWin's seat keyboard
    finally:
        session.stop()

Two KWins:
  kwin5   Debian 12's own KWin 5.27 (kwin-wayland) with the machine's XWayland
          22.1, which is built without libei.
  kwin6   KWin 6.7 of a Debian testing root (current_desktops_root.sh, made
          once and kept outside the checkout), with that root's XWayland
          24.1, built with libei: KWin hands it an EIS socket, and XTEST
          input goes through KWin. Its prompt for XTEST input is off
          (kwinrc [Xwayland] XwaylandEisNoPrompt=true), but with
          KWinSession("kwin6", prompt=True): then KWin asks the player
          before an X client's XTEST input goes on, and consent() answers
          as the player does (Consent; test_kde_consent.py).

KWin runs as the test does (root), under a D-Bus session of its own, with
the layout in $HOME/.config/kxkbrc as Plasma's keyboard settings write it;
the root's KWin runs inside the root (a mount namespace of its own with the
machine's /dev, /sys and /tmp), and host X clients reach its XWayland through
the shared /tmp and the abstract socket. The packaged kwin_wayland carries a
file capability that a container's bounding set may lack, so a copy of it
runs. Keys come from tests/waylandhelpers/fake_input_keyboard (KWin's
org_kde_kwin_fake_input, offered with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1),
whose keycodes are looked up in the same layout.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import dbus
import psutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_wayland"))

from wayland_session import SeatKeyboard, XwaylandSession  # noqa: E402
from x11_session import BUILD, VELMORA, shown, wait_until  # noqa: E402
from waiting import WaitTimeout, wait_until_or_none  # noqa: E402
from display_names import paired_start, set_session_names  # noqa: E402
from desktops_root import current_desktops_root, installed  # noqa: E402

FAKE_INPUT_KEYBOARD = os.path.join(BUILD, "tests", "waylandhelpers", "fake_input_keyboard")

# Versions: whether KWin runs from the Debian testing root.
VERSIONS = {"kwin5": False, "kwin6": True}

# A KWin script that says in KWin's log (console.log: "js: ...") each
# window that comes, goes or takes the keyboard, by KWin's id for it and its
# app id.
WATCH_MARK = "velmora-watch"
WATCH_SCRIPT = """
function say(what, window) {
    console.log("%s " + what + " " + (window ? window.internalId + " " + window.resourceClass
                                         : "none"));
}
workspace.windowAdded.connect(function (window) { say("added", window); });
workspace.windowRemoved.connect(function (window) { say("removed", window); });
workspace.windowActivated.connect(function (window) { say("active", window); });
""" % WATCH_MARK

# A process inside the root: /proc, /dev and /sys of the machine, and its
# /tmp, where the session's folder, XWayland's sockets and lock files are.
IN_ROOT = ('mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" && '
           'mount --rbind /sys "$0/sys" && mount --bind /tmp "$0/tmp" && '
           'exec chroot "$0" "$@"')


def packages(version):
    """What the session runs: KWin's and XWayland's packages and versions."""
    return installed(["kwin-wayland", "xwayland"],
                     current_desktops_root() if VERSIONS[version] else "")


class KWin:
    """A headless KWin with XWayland; stands in for x11_session's
    VirtualDisplay (new_display_var, is_alive, stop) and adds
    wayland_display, xwayland() and describe()."""

    def __init__(self, folder, version, layout, variant="", output=(1280, 800),
                 socket="wayland-0", prompt=False):
        self.version = version
        self.prompt = prompt
        self.folder = folder
        self.root = current_desktops_root() if VERSIONS[version] else ""
        # KWin's folders lie in a short folder of /tmp (a socket's path must
        # fit in 108 bytes), which the root shares.
        self.own = tempfile.mkdtemp(prefix="velmora-kwin-", dir="/tmp")
        self.process = None
        try:
            self._start(layout, variant, output, socket)
        except BaseException:
            self.stop()
            raise

    def _start(self, layout, variant, output, socket):
        home = os.path.join(self.own, "home")
        runtime = os.path.join(self.own, "run")
        os.makedirs(os.path.join(home, ".config"))
        os.makedirs(runtime, mode=0o700)
        self._write(os.path.join(home, ".config", "kxkbrc"),
                    "[Layout]\nLayoutList=%s\nVariantList=%s\nModel=pc105\nUse=true\n"
                    % (layout, variant))
        self._write(os.path.join(home, ".config", "kwinrc"),
                    "[Xwayland]\nXwaylandEisNoPrompt=%s\n" % ("false" if self.prompt else "true"))
        kwin = os.path.join(self.own, "kwin_wayland")
        shutil.copy(self.root + "/usr/bin/kwin_wayland", kwin)
        # Run by KWin once XWayland is up: root's X clients let in, then the
        # display said.
        display_file = os.path.join(self.own, "x-display")
        ready = os.path.join(self.own, "xwayland-ready")
        self._write(ready, '#!/bin/sh\nxhost +si:localuser:root >/dev/null && '
                           'echo "$DISPLAY $DBUS_SESSION_BUS_ADDRESS" > %s.tmp && mv %s.tmp %s\n'
                    % ((display_file,) * 3))
        os.chmod(ready, 0o755)
        self.wayland_display = os.path.join(runtime, socket)
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8", "LIBGL_ALWAYS_SOFTWARE": "1",
            "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
        }
        argv = ["dbus-run-session", "--", kwin, "--virtual", "--xwayland",
                "--width", str(output[0]), "--height", str(output[1]),
                "--socket", os.path.basename(self.wayland_display),
                "--no-lockscreen", "--no-kactivities", ready]
        if self.root:
            argv = ["unshare", "--mount", "--propagation", "private", "sh", "-c", IN_ROOT,
                    self.root] + argv
        self.log_path = os.path.join(self.folder, "kwin.log")
        with open(self.log_path, "wb") as log:
            # A process group of its own: KWin, its XWayland and its bus end together.
            self.process = subprocess.Popen(argv, env=env, cwd="/", stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, start_new_session=True)
        wait_until(lambda: not self.is_alive() or os.path.exists(display_file), 60,
                   "%s and its XWayland to start" % self.version)
        if not self.is_alive():
            raise RuntimeError("%s ended at start: %s" % (self.version, self.log_text()))
        with open(display_file) as f:
            self.new_display_var, _, self.session_bus = f.read().strip().partition(" ")
        if self.prompt:
            self._watch_windows()

    def _watch_windows(self):
        """Has a KWin script of its own say in KWin's log each window that
        comes, goes or takes the keyboard (WATCH_SCRIPT)."""
        script = os.path.join(self.own, "watch.js")
        self._write(script, WATCH_SCRIPT)
        bus = dbus.bus.BusConnection(self.session_bus)
        try:
            number = bus.call_blocking("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                       "loadScript", "ss", (script, WATCH_MARK))
            bus.call_blocking("org.kde.KWin", "/Scripting/Script%d" % number,
                              "org.kde.kwin.Script", "run", "", ())
        finally:
            bus.close()

    def watched(self):
        """[(what, window id, app id)] the window watch has said so far, oldest
        first; what is "added", "removed" or "active" (id None: no window has
        the keyboard)."""
        with open(self.log_path, errors="replace") as f:
            lines = f.read().splitlines()
        events = []
        for line in lines:
            match = re.match(r"js: %s (\w+) (\S+) ?(\S*)" % WATCH_MARK, line)
            if match:
                what, window, app = match.groups()
                events.append((what, None if window == "none" else window, app))
        return events

    @staticmethod
    def _write(path, text):
        with open(path, "w") as f:
            f.write(text)

    def xwayland(self):
        """KWin's XWayland, a psutil.Process."""
        xwaylands = [p for p in psutil.Process(self.process.pid).children(recursive=True)
                     if p.name() == "Xwayland"]
        if len(xwaylands) != 1:
            raise AssertionError("%s runs %d XWaylands" % (self.version, len(xwaylands)))
        return xwaylands[0]

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return shown(f.read()[-3000:], 3000)

    def describe(self):
        if self.is_alive():
            return "%s running" % self.version
        return "%s gone (exit %s): %s" % (self.version, self.process.poll(), self.log_text())

    def is_alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.process is None:
            shutil.rmtree(self.own, ignore_errors=True)
            return
        group = self.process.pid
        for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(group, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(grace)
            except subprocess.TimeoutExpired:
                continue
            if wait_until_or_none(lambda: not _group_alive(group), grace):
                break
        shutil.rmtree(self.own, ignore_errors=True)


class Consent:
    """KWin's question before an X client's XTEST input reaches the desktop
    (KWin 6 with its prompt on), as the player meets it: a "Remote Control"
    window of kwin_eis_prompter (a Wayland window, app id
    org.kde.kwin.eisprompter) that comes up in front with the keyboard and
    says "<command> is asking to control input devices", with a box "Always
    allow apps claiming to be <command>" (off) and the buttons Allow (the
    default: Enter) and Deny (Escape). KWin asks at an X client's first
    XTEST input and XWayland holds that client's XTEST input until the
    answer; after a Deny the client's next XTEST input asks again.

        wait_asked(n=1)   returns once the n-th question of the session is
                          open and its window has the keyboard
        allow(), deny()   answer the latest open question as a player does
        asked(), open()   the questions so far (KWin's window ids), and
                          those not answered yet
    """

    APP = "org.kde.kwin.eisprompter"

    def __init__(self, session):
        self.session = session

    def asked(self):
        return [window for what, window, app in self.session.display.watched()
                if what == "added" and app == self.APP]

    def open(self):
        gone = set(window for what, window, _ in self.session.display.watched()
                   if what == "removed")
        return [window for window in self.asked() if window not in gone]

    def _activations(self):
        """The windows that took the keyboard, oldest first."""
        return [window for what, window, _ in self.session.display.watched() if what == "active"]

    def wait_asked(self, n=1, timeout=60):
        try:
            wait_until(lambda: len(self.asked()) >= n, timeout)
        except WaitTimeout:
            raise WaitTimeout("no question %d of KWin after %d s (asked: %s); velmora said: %s; "
                              "KWin's log ends: %s"
                              % (n, timeout, self.asked(), self.session.stderr_of(VELMORA),
                                 self.session.display.log_text()))
        question = self.asked()[n - 1]
        wait_until(lambda: self._in_front(question), timeout,
                   "the window of question %s to take the keyboard" % question, interval=0)

    def _in_front(self, question):
        """True once the question is answered, or its window has the
        keyboard and keeps it a moment. It comes up with the keyboard, but
        a window of the player's that comes up later (a velmora box) takes
        it: the player then turns to it with the keyboard, here one step of
        Alt+Shift+Tab (KWin's "Walk Through Windows (Reverse)", which goes
        to the window least recently in front) at a time, each step
        awaited, until the question's window has the keyboard."""
        if question not in self.open():
            return True
        seen = len(self._activations())
        if self._activations()[-1:] == [question]:
            return not wait_until_or_none(lambda: len(self._activations()) > seen, 0.5)
        keyboard = self.session.keyboard
        keyboard.down("Alt_L")
        keyboard.down("Shift_L")
        keyboard.key("Tab")
        keyboard.up("Shift_L")
        keyboard.up("Alt_L")
        wait_until_or_none(lambda: len(self._activations()) > seen, 5)
        return False

    def _answer(self, key, timeout=60, while_held=None):
        """Presses `key` in the latest open question's window until it goes.
        With while_held, the key is held down until the window has gone and
        while_held() has returned, as a player's key is held a moment."""
        question = self.open()[-1]
        keyboard = self.session.keyboard

        def answered():
            wait_until(lambda: self._in_front(question), timeout,
                       "the window of question %s to take the keyboard" % question, interval=0)
            if question in self.open() and while_held is None:
                self.session.key(key)
            elif question in self.open():
                keyboard.down(key)
                try:
                    if not wait_until_or_none(lambda: question not in self.open(), 3):
                        return False
                    while_held()
                finally:
                    keyboard.up(key)
            return wait_until_or_none(lambda: question not in self.open(), 3)
        wait_until(answered, timeout, "question %s to be answered" % question, interval=0)

    def allow(self, while_held=None):
        self._answer("Return", while_held=while_held)

    def deny(self):
        self._answer("Escape")


def _group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


class KWinSession(XwaylandSession):
    """One headless KDE Plasma session (version "kwin5" or "kwin6") whose
    keyboard holds `layout`; see the module's text."""

    def __init__(self, version="kwin5", layout="us", variant="", prompt=False):
        self.version = version
        self._layout = (layout, variant)
        self._prompt = prompt
        super().__init__(layout, variant)
        set_session_names(self.env, self.display.wayland_display)

    def _start_display(self, args):
        return paired_start(lambda socket: KWin(self._folder("compositor"), self.version,
                                                *self._layout, socket=socket,
                                                prompt=self._prompt))

    def _start_keyboard(self, layout, variant):
        return SeatKeyboard(FAKE_INPUT_KEYBOARD, self.display.wayland_display, layout, variant,
                            os.path.join(self.tmp, "fake_input_keyboard.log"))

    def xwayland(self):
        return self.display.xwayland()

    def consent(self):
        """KWin's question (a session with prompt=True); see Consent."""
        return Consent(self)

    def focus(self, window):
        """Asks KWin as a pager does (_NET_ACTIVE_WINDOW), again until
        XWayland has the window in front with the keyboard's focus: a window
        that has only just appeared may not be managed yet."""
        def in_front():
            self.xdotool("windowactivate", window, check=False)
            return wait_until_or_none(lambda: self.active_window() == window and
                                      self.focused_window() == window, 2)
        wait_until(in_front, 20, "XWayland to have window %#x in front" % window, interval=0)

    def switch_and_press(self, window, key):
        """The window asked for and the key pressed right after it (a
        window KWin does not manage yet stays where it is)."""
        self.xdotool("windowactivate", window, check=False)
        self.key(key)
