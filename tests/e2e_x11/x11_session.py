"""The Linux build's end-to-end harness: a virtual X display, the velmora
program, game stand-ins that record what they receive, and the real X
keyboard and mouse through xdotool.

Programs come from VELMORA_LINUX_BUILD (the build folder with
VELMORA_LINUX_APP on), by default build/linux of the repository.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import tempfile


HERE = os.path.dirname(os.path.abspath(__file__))
REPO_ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e_common"))

import expected_window  # noqa: E402  (the one independent table of the window)
from road_scenarios import MarkedGame, RoadDriver, enter_until_markup  # noqa: E402,F401
from tool_process import ToolProcess  # noqa: E402
from waiting import wait_until, wait_until_or_none  # noqa: E402

BUILD = os.environ.get("VELMORA_LINUX_BUILD") or os.path.join(REPO_ROOT, "build", "linux")
VELMORA = os.path.join(BUILD, "x11", "app", "velmora")
STANDIN_GAME = os.path.join(BUILD, "tests", "x11helpers", "standin_game")
SDL_GAME = os.path.join(BUILD, "tests", "x11helpers", "sdl_game")
FORM1_DUMP = os.path.join(BUILD, "tests", "x11helpers", "form1_dump")
LINK_FONT_FACES = os.path.join(BUILD, "tests", "x11helpers", "link_font_faces")

def end_process(process, grace=10):
    """Asks a process to end (SIGTERM) and kills it if it has not after
    `grace` seconds."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _Xlib:
    """The few Xlib calls xdotool has no command for (closing a window as
    its close box does)."""

    def __init__(self):
        self.lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.lib.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

    def send_delete_window(self, display_name, window):
        display = self.lib.XOpenDisplay(display_name.encode())
        if not display:
            raise RuntimeError("cannot open display %s" % display_name)
        try:
            event = _XClientMessageEvent()
            event.type = 33  # ClientMessage
            event.window = window
            event.message_type = self.lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = self.lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            whole = _XEvent()
            whole.xclient = event
            self.lib.XSendEvent(display, window, 0, 0, ctypes.byref(whole))
            self.lib.XFlush(display)
        finally:
            self.lib.XCloseDisplay(display)

    def keyboard_grabbed(self, display_name):
        """Whether another client holds a grab of the keyboard: the server
        refuses this client's own grab with AlreadyGrabbed then (one it
        gives is let go at once)."""
        display = self.lib.XOpenDisplay(display_name.encode())
        if not display:
            raise RuntimeError("cannot open display %s" % display_name)
        try:
            result = self.lib.XGrabKeyboard(display, self.lib.XDefaultRootWindow(display), 0,
                                            1, 1, 0)  # GrabModeAsync, CurrentTime
            if result == 0:  # GrabSuccess
                self.lib.XUngrabKeyboard(display, 0)
                self.lib.XFlush(display)
            return result == 1  # AlreadyGrabbed
        finally:
            self.lib.XCloseDisplay(display)


class VirtualDisplay:
    """An Xvfb on a display number of its own, found by trying numbers from
    a range few others use. A server started with -displayfd leaves no lock
    file, so another user of the machine who starts a server on a fixed
    number can take its socket from under it; a fixed number with its lock
    file is safe from that."""

    FIRST, COUNT = 300, 400

    def __init__(self, args):
        start = self.FIRST + os.getpid() % self.COUNT
        for offset in range(self.COUNT):
            number = self.FIRST + (start - self.FIRST + offset) % self.COUNT
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.process = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24",
                                             "-nolisten", "tcp", "-noreset"] + args,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.new_display_var = ":%d" % number
            env = dict(os.environ, DISPLAY=self.new_display_var)
            env.pop("XAUTHORITY", None)

            def answers_or_ended():
                return not self.is_alive() or subprocess.run(
                    ["xdpyinfo"], env=env, capture_output=True).returncode == 0
            if wait_until_or_none(answers_or_ended, 20) and self.is_alive():
                return
            self.stop()  # the number was taken meanwhile, or the server hangs
        raise RuntimeError("no virtual X display would start")

    def is_alive(self):
        return self.process.poll() is None

    def stop(self):
        end_process(self.process)


class Session:
    """One virtual X display with its own run folder, and the programs
    started on it; stop() ends them all."""

    def __init__(self, dpi=96, window_manager=False, extensions_off=()):
        self.tmp = tempfile.mkdtemp(prefix="velmora-x11-", dir=_scratch_dir())
        args = ["-dpi", str(dpi)]
        for extension in extensions_off:
            args += ["-extension", extension]
        self.display = self._start_display(args)
        self.env = clean_environment()
        self.env.update({
            "DISPLAY": self.display.new_display_var,
            # One copy per user and display lives here: a folder per session
            # keeps the tests' copies from meeting a user's.
            "XDG_RUNTIME_DIR": self._folder("runtime", 0o700),
            "PATH": self._folder("bin") + os.pathsep + os.environ.get("PATH", ""),
            "QT_QPA_PLATFORM": "xcb",
        })
        self.env.pop("XAUTHORITY", None)
        self.processes = []
        self.velmoras = []
        self._fake_xdg_open()
        if window_manager:
            self.start(["openbox", "--sm-disable"])
            wait_until(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"), 20,
                       "openbox to take the screen")

    @staticmethod
    def _start_display(args):
        return VirtualDisplay(args)

    def _folder(self, name, mode=0o755):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def _fake_xdg_open(self):
        """xdg-open that writes its arguments, one per line, to a file a
        call, so a test sees what the program asked the desktop to open."""
        self.opened_dir = self._folder("opened")
        script = os.path.join(self.tmp, "bin", "xdg-open")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    "out=%s/$(date +%%s%%N).$$\n"
                    "printf '%%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n"
                    % self.opened_dir)
        os.chmod(script, 0o755)

    def display_health(self):
        alive = self.display.is_alive()
        answers = subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0
        return "%s, %s" % ("running" if alive else "gone", "answers" if answers else "silent")

    def stderr_of(self, program):
        """What the programs started from `program` wrote to stderr."""
        name = os.path.basename(program)
        texts = []
        for entry in sorted(os.listdir(self.tmp)):
            if entry.startswith("stderr-") and entry.endswith("-%s.txt" % name):
                with open(os.path.join(self.tmp, entry), errors="replace") as f:
                    texts.append(f.read())
        return shown("\n".join(texts), 2000)

    def opened(self):
        """The argument lists xdg-open was called with, oldest first."""
        calls = []
        for name in sorted(n for n in os.listdir(self.opened_dir) if not n.endswith(".tmp")):
            with open(os.path.join(self.opened_dir, name), encoding="utf-8") as f:
                calls.append(f.read().splitlines())
        return calls

    def start(self, argv, **kwargs):
        # Each program's complaints go to a file of its own, for a failure's
        # post-mortem.
        log = open(os.path.join(self.tmp, "stderr-%d-%s.txt"
                                % (len(self.processes), os.path.basename(argv[0]))), "wb")
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stderr=log,
                                   **kwargs)
        log.close()
        self.processes.append(process)
        return process

    def run(self, argv, timeout=30, check=True):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout, check=check).stdout

    def xdotool(self, *args, check=True):
        return self.run(["xdotool"] + [str(a) for a in args], check=check)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def press(self, *keys):
        """Presses and releases each key, whatever else is held down."""
        self.xdotool("key", "--delay", "12", *keys)

    def key_down(self, key):
        self.xdotool("keydown", key)

    def key_up(self, key):
        self.xdotool("keyup", key)

    def type(self, text):
        self.xdotool("type", "--delay", "12", text)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def switch_and_press(self, window, key):
        """The window focused and the key pressed right after it, within
        milliseconds (one xdotool run)."""
        self.xdotool("windowfocus", "--sync", window, "key", key)

    def focused_window(self):
        return int(self.xdotool("getwindowfocus", "-f").strip())

    def active_window(self):
        value = self.root_property("_NET_ACTIVE_WINDOW")
        match = re.search(r"window id # (0x[0-9a-f]+)", value or "")
        return int(match.group(1), 16) if match else 0

    def root_property(self, name):
        out = self.run(["xprop", "-root", name], check=False)
        return None if "not found" in out or "no such atom" in out else out

    def window_property(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False)

    def windows_named(self, pattern):
        out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        out = self.run(["xwininfo", "-id", str(window)])
        value = {k: int(re.search(r"%s:\s+(-?\d+)" % k, out).group(1))
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"],
                value["Width"], value["Height"])

    def map_state(self, window):
        out = self.run(["xwininfo", "-id", str(window)], check=False)
        match = re.search(r"Map State: (\w+)", out)
        return match.group(1) if match else None

    def click(self, window, x, y):
        """A left click at (x, y) of the window's client area."""
        left, top, _, _ = self.geometry(window)
        self.xdotool("mousemove", "--sync", left + x, top + y)
        self.xdotool("click", "1")

    def close_window(self, window):
        """What the close box does: WM_DELETE_WINDOW to the window."""
        _Xlib().send_delete_window(self.env["DISPLAY"], window)

    def keyboard_grabbed(self):
        return _Xlib().keyboard_grabbed(self.env["DISPLAY"])

    def stop(self):
        for process in reversed(self.processes):
            end_process(process, grace=5)
        self.display.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


def clean_environment():
    """The developer's environment without what changes how the program
    draws or speaks: Qt's own settings (QT_SCALE_FACTOR would scale every
    pixel check) and the locale, which a session sets to a UTF-8 one."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(("QT_", "LC_")) and name not in ("LANG", "LANGUAGE")}
    env["LANG"] = "C.UTF-8"
    return env


def _scratch_dir():
    """Tests write only under build/."""
    path = os.environ.get("VELMORA_E2E_SCRATCH") or os.path.join(BUILD, "e2e_x11")
    os.makedirs(path, exist_ok=True)
    return path


class Velmora:
    """The program, started as a user starts it, found by its window."""

    def __init__(self, session):
        self.session = session
        before = set(session.windows_named("^Velmora$"))
        self.process = session.start([VELMORA])
        self.window = wait_until(
            lambda: self.process.poll() is not None or next(
                iter(set(session.windows_named("^Velmora$")) - before), None), 20,
            "velmora's window")
        if self.window is True:
            raise AssertionError("velmora ended at start (exit code %s; the display %s); "
                                 "stderr: %s" % (self.process.poll(), session.display_health(),
                                                 session.stderr_of(VELMORA)))
        self.tool = ToolProcess(self.process.pid)
        session.velmoras.append(self)

    def running(self):
        return self.process.poll() is None

    def click(self, control_id, dpi=96):
        """A real click on a control (a check box on its box, at the left),
        the window raised first over any game lying on it."""
        self.session.xdotool("windowraise", self.window)
        left, top, width, height = _RECTS[control_id]
        self.session.click(self.window, px(left, dpi) + min(8, px(width, dpi) // 2),
                           px(top, dpi) + px(height, dpi) // 2)

    def close(self):
        self.session.close_window(self.window)
        return self.process.wait(10)


_RECTS = {row[0]: row[4] for row in expected_window.LAYOUT}


class Game:
    """A game stand-in: a window titled as asked that records, in order,
    every character it receives. `kind`: "own" (the Qt stand-in), "xterm",
    or "sdl-grab" (the SDL2 stand-in holding SDL's keyboard grab while it has
    the focus, as a game that captures the keyboard does)."""

    def __init__(self, session, title, kind="own"):
        self.session = session
        self.title = title
        self.path = os.path.join(session.tmp, "game-%d.txt" % len(session.processes))
        open(self.path, "wb").close()
        if kind == "own":
            process = session.start([STANDIN_GAME, title, self.path], stdout=subprocess.PIPE)
            self.window = int(process.stdout.readline())
        elif kind == "xterm":
            # A real third-party X client: cat writes every byte the
            # terminal gets; canonical mode off, so nothing waits for a line.
            process = session.start(
                ["xterm", "-T", title, "-geometry", "60x10+400+600", "-e", "sh", "-c",
                 'stty -icanon -echo; echo $WINDOWID > "$0.id"; exec cat >> "$0"', self.path])
            id_path = self.path + ".id"
            wait_until(lambda: os.path.exists(id_path) and open(id_path).read().strip(), 20,
                       "xterm to start")
            self.window = int(open(id_path).read())
        elif kind == "sdl-grab":
            process = session.start([SDL_GAME, title, self.path, "--grab-keyboard", "1"],
                                    stdout=subprocess.PIPE)
            self.window = int(process.stdout.readline())
        else:
            raise ValueError(kind)
        session.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % re.escape(title))

    def received(self):
        with open(self.path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def bring_to_front(self):
        self.session.focus(self.window)

    def settled(self, marker="#"):
        """What arrived, less the markers, once every key typed so far and
        all that the running velmoras did for it have landed: a marker typed
        and waited for (the keys are in), each velmora caught up with what
        the server sent it, and a marker again (what it typed is in).
        Escape ("\\x1b") is the marker no held modifier can change."""
        self._mark(marker)
        for velmora in self.session.velmoras:
            if velmora.running():
                velmora.tool.wait_caught_up()
        self._mark(marker)
        return self.received().replace(marker, "")

    def _mark(self, marker):
        count = self.received().count(marker)
        if marker == "\x1b":
            self.session.press("Escape")
        else:
            self.session.type(marker)
        wait_until(lambda: self.received().count(marker) > count, 20,
                   "the marker %r in %r, which has %s" % (marker, self.title,
                                                         shown(self.received()[-300:])))


def shown(text, limit=400):
    """The text for a failure message, its end cut off when long."""
    return repr(text) if len(text) <= limit else repr(text[:limit]) + "... (%d characters)" % len(text)


def px(twips, dpi):
    return expected_window.px(twips, dpi)


class LinuxRoadDriver(RoadDriver):
    """The driver of the road scenarios (tests/e2e_common/road_scenarios.py)
    on an X display: velmora, game stand-ins (xterm for "x11-xterm"), keys
    through the session's keyboard; the tool's ticks and its having caught
    up are read from /proc."""

    newline = "\n"
    markup_right_after_enter = False
    # Typed while the tool may still be typing: a key whose character no
    # modifier the tool holds (Shift for "^") can change. The SDL2 stand-in
    # logs text and Enter only: "#" there.
    MARKER = "\x1b"
    SDL_MARKER = "#"
    # Whether the session brings the SDL2 stand-in to the front.
    sdl_game_fronted = True

    def __init__(self, session, platform):
        self.platform = platform
        self.session = session
        self.velmora = Velmora(session)
        self._game_kind = "xterm" if platform == "x11-xterm" else "own"

    def start_game(self, title, grab=False):
        if not grab:
            return MarkedGame(Game(self.session, title, kind=self._game_kind), self.MARKER)
        return MarkedGame(Game(self.session, title, kind="sdl-grab"), self.SDL_MARKER)

    def keyboard_grabbed(self):
        return self.session.keyboard_grabbed()

    def front(self, game):
        self.session.focus(game.game.window)
        self._ticks()

    def front_velmora(self):
        self.session.focus(self.velmora.window)
        self._ticks()

    def switch_and_press(self, game, key):
        self.session.switch_and_press(game.game.window, key)

    def _ticks(self):
        if self.velmora.running():
            self.velmora.tool.wait_ticks()

    def wait_tick(self):
        self._ticks()

    def settled_tool(self):
        if self.velmora.running():
            self.velmora.tool.wait_caught_up()

    def settled(self, game):
        return game.game.settled(game.marker)

    def set_all(self, checked):
        self.velmora.click(expected_window.ID_COMMAND1 if checked else expected_window.ID_COMMAND2)
        self._ticks()

    def select_only(self, index):
        self.set_all(False)
        self.velmora.click(expected_window.ID_CHECK1 + index)
        self._ticks()

    def close_velmora(self):
        return self.velmora.close() == 0
