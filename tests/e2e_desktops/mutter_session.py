"""The Linux build's end-to-end harness in a GNOME session: a headless
mutter with Xwayland, keys from mutter's own seat keyboard (its D-Bus API
org.gnome.Mutter.RemoteDesktop, as GNOME's remote desktop and the portal
use it), the layout from org.freedesktop.locale1 as GNOME sets it, and
everything tests/e2e_x11/x11_session.py offers (velmora, the game
stand-ins, xdotool, xprop) on Xwayland's display.

    from mutter_session import MutterSession

    session = MutterSession("50", layout="fr")  # "43": Debian 12's own
    try:
        consent = session.consent()          # GNOME's question (mutter 50)
        velmora = Velmora(session)           # an X client on Xwayland
        consent.wait_asked()                 # its XTEST input asks
        consent.allow()                      # as a player allows it
        game = Game(session, "Starbound")
        session.focus(game.window)
        session.type("gg\\n")                 # mutter's seat keyboard
        enter_until_markup(session, game)
    finally:
        session.stop()

MutterSession(version, layout="us", variant="", consent=None):
  version           "43": the machine's mutter 43 and Xwayland 22.1 (Debian
                    12), Xwayland without libei; "50": mutter 50 and
                    Xwayland 24.1 built with libei from a Debian testing
                    root (tests/e2e_desktops/current_desktops_root.sh),
                    started with -enable-ei-portal, with GNOME's portal
                    (xdg-desktop-portal, xdg-desktop-portal-gnome) on the
                    session bus.
  consent           None: the test answers GNOME's questions itself;
                    "allow": the session answers as a player allowing it
                    the question velmora's first start raises (start()
                    returns once it is answered). Mutter 43 asks none.
  env               DISPLAY, XAUTHORITY (Xwayland's), WAYLAND_DISPLAY
                    (wayland-N for Xwayland's :N, display_names.py),
                    XDG_RUNTIME_DIR (the compositor's, as in a desktop
                    session), DBUS_SESSION_BUS_ADDRESS (the
                    session's bus), XDG_SESSION_TYPE=wayland,
                    XDG_CURRENT_DESKTOP=GNOME, no QT_QPA_PLATFORM.
  start, seat_keyboard_id, xtest_keyboard_id, device_id, device_keymap,
  watch_raw_events, ...  as in XwaylandSession (tests/e2e_wayland); the seat
                    keyboard ("xwayland-keyboard:N") is Xwayland's from its
                    start; the raw event watch's marker is a right Shift of
                    the seat keyboard.
  keyboard          the MutterKeyboard; type(text) / key(*keysyms) /
                    down(keysym) / up(keysym) / pace(ms), and
                    keycode(evdev, pressed);
                    session.type, key, press, key_down, key_up are the same.
  xwayland()        Xwayland's process (psutil); xwayland_args its command
                    line as mutter gave it.
  focus(window)     `xdotool windowactivate --sync`, until Xwayland has the
                    window as _NET_ACTIVE_WINDOW.
  consent()         (mutter 50) a Consent: wait_asked(n), allow(), deny(),
                    answers(); see its text.
  start_seconds     how long the compositor took to start.
  stop()            ends every program, the compositor and the buses.

The compositor runs in a mount namespace of its own (unshare), chrooted
into the Debian testing root for "50"; host and root share /tmp and the
network namespace, so the host's X clients reach Xwayland by its abstract
socket. Xwayland's start is held until the seat keyboard exists, as in a
desktop session (mutter_launch.sh says why).
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_x11"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_wayland"))

import dbus  # noqa: E402
import psutil  # noqa: E402

from wayland_session import RawEventWatch, XwaylandSession  # noqa: E402
from waiting import WaitTimeout, wait_until_or_none  # noqa: E402
from x11_session import VELMORA, wait_until  # noqa: E402
from display_names import paired_start, set_session_names  # noqa: E402
from desktops_root import current_desktops_root, installed  # noqa: E402

LAUNCH = os.path.join(HERE, "mutter_launch.sh")
LOCALE1 = os.path.join(HERE, "locale1_standin.py")
# Debian's python3, which has python3-dbus and python3-gi.
DEBIAN_PYTHON = "/usr/bin/python3"

RD_NAME = "org.gnome.Mutter.RemoteDesktop"
RD_PATH = "/org/gnome/Mutter/RemoteDesktop"
RD_SESSION = "org.gnome.Mutter.RemoteDesktop.Session"


def packages(version):
    """What a session of the version runs: mutter's, Xwayland's and (in the
    root) GNOME's portal's packages and versions."""
    if version != "50":
        return installed(["mutter", "xwayland"])
    return installed(["mutter", "xwayland", "xdg-desktop-portal-gnome"], current_desktops_root())


class _Keysyms:
    """Keysym names and characters to keysym values, as Xlib reads them."""

    def __init__(self):
        self.lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]

    def named(self, name):
        value = self.lib.XStringToKeysym(name.encode())
        if value == 0:
            raise ValueError("no keysym named %r" % name)
        return value

    @staticmethod
    def of_character(ch):
        special = {"\n": 0xFF0D, "\t": 0xFF09, "\b": 0xFF08, "\x1b": 0xFF1B}
        if ch in special:
            return special[ch]
        code = ord(ch)
        return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x1000000 | code


_KEYSYMS = None


def keysyms():
    global _KEYSYMS
    if _KEYSYMS is None:
        _KEYSYMS = _Keysyms()
    return _KEYSYMS


class MutterKeyboard:
    """Mutter's seat keyboard, driven through org.gnome.Mutter.RemoteDesktop:
    a RemoteDesktop session of this process, whose keys mutter handles as
    its own keyboard's, with the layout mutter holds. Keysyms go in by the
    key (and Shift / AltGr) that gives them in that layout, as mutter
    picks it. Each call returns once mutter has taken the key."""

    def __init__(self, bus):
        self.bus = bus
        remote = bus.get_object(RD_NAME, RD_PATH)
        path = remote.CreateSession(dbus_interface=RD_NAME)
        self.session = dbus.Interface(bus.get_object(RD_NAME, path), RD_SESSION)
        self.session.Start()
        # Key events come at least this far apart, as from a keyboard (8 ms
        # at first, as the project's other test keyboards).
        self._pace = 0.008
        self._last = 0.0

    def pace(self, ms):
        """Time between one key event and the next."""
        self._pace = ms / 1000.0

    def _paced(self):
        ahead = self._last + self._pace - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
        self._last = time.monotonic()

    def _sym(self, keysym, pressed):
        self._paced()
        self.session.NotifyKeyboardKeysym(dbus.UInt32(keysym), pressed)

    def keycode(self, evdev, pressed):
        """A key by its evdev code (X keycode - 8), read with mutter's keymap."""
        self._paced()
        self.session.NotifyKeyboardKeycode(dbus.UInt32(evdev), pressed)

    def type(self, text):
        for ch in text:
            value = keysyms().of_character(ch)
            self._sym(value, True)
            self._sym(value, False)

    def key(self, *names):
        for name in names:
            value = keysyms().named(name)
            self._sym(value, True)
            self._sym(value, False)

    def down(self, name):
        self._sym(keysyms().named(name), True)

    def up(self, name):
        self._sym(keysyms().named(name), False)

    def stop(self):
        if self.session is None:
            return
        try:
            self.session.Stop()
        except dbus.DBusException:
            pass  # mutter gone first
        self.session = None


class MutterDesktop:
    """A headless mutter with Xwayland and the buses it talks on; stands in
    for x11_session's VirtualDisplay (new_display_var, is_alive, stop)."""

    def __init__(self, folder, version, layout, variant, socket="wayland-0"):
        self.folder = folder
        self.version = version
        started = time.monotonic()
        self.root = current_desktops_root() if version == "50" else "/"
        # Sockets and what the root must see live in a short folder under
        # /tmp (shared with the root), never in the checkout.
        self.own = tempfile.mkdtemp(prefix="velmora-mutter-", dir="/tmp")
        os.chmod(self.own, 0o755)
        self.runtime = os.path.join(self.own, "run")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(os.path.join(self.own, "home"))
        self.processes = []
        self.log_path = os.path.join(folder, "mutter.log")
        self.log = open(self.log_path, "wb")
        self.keyboard = None
        self.bus = None
        self.portal = None
        try:
            self._start(layout, variant, socket)
        except BaseException:
            self.stop()
            raise
        self.start_seconds = time.monotonic() - started

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("stdout", self.log)
        kwargs.setdefault("stderr", self.log)
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True,
                                   **kwargs)
        self.processes.append(process)
        return process

    def _path(self, name):
        return os.path.join(self.own, name)

    def _start(self, layout, variant, socket):
        # The system bus mutter reads its layout from, with locale1 on it.
        system_bus = "unix:path=" + self._path("system_bus")
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=" + system_bus])
        wait_until(lambda: os.path.exists(self._path("system_bus")), 10, "the system bus")
        locale1 = self._spawn([DEBIAN_PYTHON, LOCALE1, layout] + ([variant] if variant else []),
                              stdout=subprocess.PIPE,
                              env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=system_bus))
        if locale1.stdout.readline().strip() != b"ready":
            raise RuntimeError("the locale1 stand-in did not start: %s" % self.log_text())
        self.compositor = self._spawn(["unshare", "-m", "--propagation", "private",
                                       "sh", LAUNCH, self.own, self.root, socket])
        wait_until(lambda: not self.is_alive() or os.path.exists(self._path("session_bus")), 30,
                   "the session bus")
        self._check_alive("at start")
        with open(self._path("session_bus")) as f:
            self.session_bus = f.read().strip()
        self.bus = dbus.bus.BusConnection(self.session_bus)
        self.portal = PortalQuestions(self.session_bus, self.folder, self.log)
        wait_until(lambda: not self.is_alive() or self.bus.name_has_owner(RD_NAME), 60,
                   "mutter's RemoteDesktop on the session bus")
        self._check_alive("before its RemoteDesktop came")
        # The seat keyboard, made by mutter at its first key: a Shift, which
        # types nothing.
        self.keyboard = MutterKeyboard(self.bus)
        self.keyboard.key("Shift_L")
        self.wayland_display = os.path.join(self.runtime, socket)
        wait_until(self._seat_has_keyboard, 30, "a keyboard on mutter's Wayland seat")
        open(self._path("xwayland-go"), "w").close()
        wait_until(lambda: not self.is_alive() or os.path.exists(self._path("display")), 60,
                   "Xwayland to start")
        with open(self._path("display")) as f:
            self.new_display_var, self.xauthority, wayland = f.read().split()
        self.wayland_display = os.path.join(self.runtime, wayland)
        # mutter may run the session's command before Xwayland is up.
        env = dict(os.environ, DISPLAY=self.new_display_var, XAUTHORITY=self.xauthority)
        wait_until(lambda: not self.is_alive() or subprocess.run(
            ["xdpyinfo"], env=env, capture_output=True).returncode == 0, 60,
            "Xwayland to answer")
        self._check_alive("before Xwayland answered")
        # The tests' own Xlib calls connect without the cookie, as the
        # other sessions let them.
        subprocess.run(["xhost", "+si:localuser:root"], env=env, check=True,
                       capture_output=True, timeout=30)
        with open(self._path("xwayland-args")) as f:
            self.xwayland_args = f.read().split()

    def _seat_has_keyboard(self):
        if not os.path.exists(self.wayland_display):
            return False
        out = subprocess.run(["wayland-info", "-i", "wl_seat"], capture_output=True, text=True,
                             env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime,
                                      WAYLAND_DISPLAY=self.wayland_display)).stdout
        return re.search(r"capabilities:.*keyboard", out) is not None

    def _check_alive(self, when):
        if not self.is_alive():
            raise RuntimeError("mutter ended %s: %s" % (when, self.log_text()))

    def log_text(self, size=3000):
        """The end of what the session's programs wrote (mutter, Xwayland,
        the buses and what they started)."""
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return repr(f.read()[-size:])

    def describe(self):
        if self.is_alive():
            return "mutter %s running" % self.version
        return "mutter %s gone (exit %s): %s" % (self.version, self.compositor.poll(),
                                                 self.log_text())

    def xwayland(self):
        """mutter's Xwayland, a psutil.Process."""
        # Started as Xwayland.real (mutter_launch.sh); its own short-lived
        # children (xkbcomp, forked) carry its name until they exec.
        xwaylands = [p for p in psutil.Process(self.compositor.pid).children(recursive=True)
                     if p.name().startswith("Xwayland") and p.parent().name() == "mutter"]
        if len(xwaylands) != 1:
            raise AssertionError("mutter %s runs %d Xwaylands" % (self.version, len(xwaylands)))
        return xwaylands[0]

    def is_alive(self):
        return self.compositor.poll() is None if hasattr(self, "compositor") else False

    def stop(self):
        if self.keyboard is not None:
            self.keyboard.stop()
        if self.bus is not None:
            self.bus.close()
        if self.portal is not None:
            self.portal.stop()
        # Each started in a process group of its own: the group ends with it
        # (the compositor's group holds mutter, Xwayland, the session bus
        # and what it activated).
        for process in reversed(self.processes):
            _end_group(process)
        self.log.close()
        shutil.rmtree(self.own, ignore_errors=True)


def _end_group(process, grace=10):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class PortalQuestions:
    """The questions GNOME's portal asks the player for remote interaction,
    read off the session bus (a dbus-monitor of the portal's
    RemoteDesktop calls and of its answers): Xwayland asks one for each X
    client, by its command name, that sends XTEST input, and holds that
    input until the player answers."""

    ALLOWED, CANCELLED = 0, 1

    def __init__(self, session_bus, folder, log):
        self.path = os.path.join(folder, "portal-bus.txt")
        with open(self.path, "wb") as out:
            self.process = subprocess.Popen(
                ["dbus-monitor", "--address", session_bus,
                 "type='method_call',interface='org.freedesktop.portal.RemoteDesktop',"
                 "member='Start'",
                 "type='signal',interface='org.freedesktop.portal.Request',member='Response'"],
                stdin=subprocess.DEVNULL, stdout=out, stderr=log, start_new_session=True)
        # The monitor's own name appears once it watches.
        wait_until(lambda: "NameAcquired" in self._text(), 10, "the portal's bus watch")

    def _text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def asked(self):
        """[(handle token, answer or None while open)], oldest first."""
        blocks = re.split(r"\n(?=\S)", self._text())
        questions, answers = [], {}
        for block in blocks:
            if "member=Start" in block:
                token = re.search(r'"handle_token"\s+variant\s+string "([^"]+)"', block)
                if token:
                    questions.append(token.group(1))
            elif "member=Response" in block:
                match = re.search(r"path=\S+/([^/;]+);.*?uint32 (\d+)", block, re.S)
                if match:
                    answers[match.group(1)] = int(match.group(2))
        return [(token, answers.get(token)) for token in questions]

    def open(self):
        return [token for token, answer in self.asked() if answer is None]

    def stop(self):
        _end_group(self.process)


class Consent:
    """GNOME's question ("Remote Desktop", from xdg-desktop-portal-gnome) as
    the player meets it: a window that maps in front and takes the
    keyboard, with a switch "Allow Remote Interaction" (Alt+I) that must be
    on before Share (Alt+S) answers yes; Escape cancels.

        wait_asked(n=1)   returns once the n-th question of the session is
                          open and its window has the keyboard
        allow()           answers the open question as a player allowing it
        deny()            answers it as a player refusing it
        answers()         the answers given so far (ALLOWED, CANCELLED, ...)
        asked(), open()   the questions so far ([(token, answer)]), and the
                          tokens of those not answered yet
    """

    def __init__(self, session):
        self.session = session
        self.questions = session.display.portal

    def _dialog_has_keyboard(self):
        """Xwayland's focus is off every X window: mutter gives its focus
        window the X focus while a Wayland window (the dialog) has the
        keyboard."""
        window = self.session.active_window()
        if window == 0:
            return False
        info = self.session.run(["xwininfo", "-id", str(window)], check=False)
        return "Override Redirect State: yes" in info

    def wait_asked(self, n=1, timeout=60):
        """Returns once the n-th question of the session is open and its
        window has the keyboard."""
        try:
            wait_until(lambda: len(self.questions.asked()) >= n, timeout)
        except WaitTimeout:
            raise WaitTimeout("no question %d of the portal after %d s (asked: %s); velmora "
                              "said: %s; the session's log ends: %s"
                              % (n, timeout, self.questions.asked(),
                                 self.session.stderr_of(VELMORA), self.session.display.log_text()))
        token = self.questions.asked()[n - 1][0]
        wait_until(lambda: self._in_front(token), timeout,
                   "the window of question %s to take the keyboard" % token, interval=0)

    def _answer_of(self, token):
        return dict(self.questions.asked()).get(token)

    def _in_front(self, token):
        """True once the question is answered or its window has the
        keyboard. The window maps a few seconds after the question and takes
        the keyboard, but a window of the player's that comes up later (a
        velmora window, on a busy machine) takes it back and leaves the
        dialog behind: the player then turns to it, here with the keyboard
        (Shift+Alt+Escape, mutter's cycle-windows-backward, whose first
        step is the window least recently used)."""
        if self._answer_of(token) is not None:
            return True
        if wait_until_or_none(self._dialog_has_keyboard, 3):
            return True
        self._chord("Shift_L", "Alt_L", "Escape")
        return False

    def _answer(self, first, then, timeout=60):
        """Presses `first` in the open question's window, then `then` until
        the portal has the answer: a button the dialog has not enabled yet
        takes no key. Keys go only while the window has the keyboard; one
        that lost it is brought back. Two of `then` with no answer (3 s):
        `first` went elsewhere, and goes again."""
        token = self.questions.open()[-1]
        presses = [None]

        def answered():
            if not self._in_front(token):
                return False
            # Still the dialog's, a moment later: mutter gives its focus
            # window the X focus for a moment between two windows too (the
            # dialog closing, another window taking the keyboard), and a key
            # then would land in that other window.
            if not wait_until_or_none(lambda: self._answer_of(token) is not None, 0.3):
                if self._answer_of(token) is None and self._dialog_has_keyboard():
                    if presses[0] is None or presses[0] >= 2:
                        self._chord(*first)
                        presses[0] = 0
                    else:
                        self._chord(*then)
                        presses[0] += 1
            return wait_until_or_none(lambda: self._answer_of(token) is not None, 1.5)
        wait_until(answered, timeout, "the portal's answer to %s" % token, interval=0)
        # The dialog has gone: an X window has the keyboard again (where
        # mutter manages one to give it to).
        wait_until(lambda: not self._dialog_has_keyboard() or not self._managed_x_windows(), 10,
                   "the question's window to go")
        return self._answer_of(token)

    def _managed_x_windows(self):
        listed = self.session.root_property("_NET_CLIENT_LIST") or ""
        return re.search(r"window id # 0x", listed) is not None

    def _chord(self, *keys):
        keyboard = self.session.keyboard
        for key in keys[:-1]:
            keyboard.down(key)
        keyboard.key(keys[-1])
        for key in reversed(keys[:-1]):
            keyboard.up(key)

    def allow(self):
        answer = self._answer(("Alt_L", "i"), ("Alt_L", "s"))
        assert answer == PortalQuestions.ALLOWED, "allowing gave %s" % answer

    def deny(self):
        answer = self._answer(("Escape",), ("Escape",))
        assert answer == PortalQuestions.CANCELLED, "cancelling gave %s" % answer

    def answers(self):
        return [answer for _, answer in self.questions.asked() if answer is not None]

    def asked(self):
        return self.questions.asked()

    def open(self):
        return self.questions.open()


class SeatMarkedRawEventWatch(RawEventWatch):
    """WaylandSession's RawEventWatch whose marker is a right Shift tapped
    on the seat keyboard. The XTEST pointer's moves it uses elsewhere make
    no raw event in mutter 50's Xwayland: they go to mutter through libei,
    and mutter moves its own pointer, which Xwayland sees only over its
    windows."""

    # Shift_R's keycode in the evdev keymaps mutter compiles (us, fr, de).
    KEYCODE = 62

    def caught_up(self):
        before = self.count("RawKeyRelease", keycode=self.KEYCODE)
        self.session.key("Shift_R")
        wait_until(lambda: self.count("RawKeyRelease", keycode=self.KEYCODE) > before, 10,
                   "the marker on the X display")


class MutterSession(XwaylandSession):
    """One headless GNOME session; see the module's text."""

    def __init__(self, version, layout="us", variant="", consent=None):
        self.version = version
        self._layout = (layout, variant)
        self._consent = consent if version != "43" else None
        self._allowed = set()
        super().__init__(layout, variant)
        desktop = self.display
        self.xwayland_args = desktop.xwayland_args
        self.start_seconds = desktop.start_seconds
        self.env.update({
            "XAUTHORITY": desktop.xauthority,
            "XDG_RUNTIME_DIR": desktop.runtime,
            "DBUS_SESSION_BUS_ADDRESS": desktop.session_bus,
            "XDG_CURRENT_DESKTOP": "GNOME",
        })
        set_session_names(self.env, desktop.wayland_display)

    def _start_display(self, args):
        return paired_start(lambda socket: MutterDesktop(self._folder("compositor"), self.version,
                                                         *self._layout, socket=socket))

    def _start_keyboard(self, layout, variant):
        # Made with the compositor, before Xwayland (mutter holds the layout).
        return self.display.keyboard

    def xwayland(self):
        return self.display.xwayland()

    def start(self, argv, extra_env=None, **kwargs):
        """As XwaylandSession.start; with consent="allow", velmora's first
        start returns once GNOME's question it raises is allowed."""
        answer = self._consent == "allow" and argv[0] == VELMORA and "velmora" not in self._allowed
        asked = len(self.display.portal.asked()) if answer else 0
        process = super().start(argv, extra_env, **kwargs)
        if answer:
            consent = self.consent()
            consent.wait_asked(asked + 1)
            consent.allow()
            self._allowed.add("velmora")
        return process

    def watch_raw_events(self):
        return SeatMarkedRawEventWatch(self)

    def consent(self):
        return Consent(self)

    def windows_named(self, pattern):
        """As Session's, less mutter's frames: mutter 50 draws window frames
        in an X client of its own (mutter-x11-frames), whose frame windows
        carry their client's title."""
        return [w for w in super().windows_named(pattern)
                if "window id" not in self.window_property(w, "_MUTTER_FRAME_FOR")]

    def focus(self, window):
        """Asks again until Xwayland has the window in front: mutter may not
        manage a window that has only just been mapped yet."""
        def in_front():
            self.xdotool("windowactivate", "--sync", window, check=False)
            return wait_until_or_none(lambda: self.active_window() == window, 2)
        wait_until(in_front, 20, "Xwayland to have window %#x in front" % window, interval=0)

    def switch_and_press(self, window, key):
        """The window activated and the key pressed right after."""
        self.xdotool("windowactivate", window, check=False)
        self.key(key)
