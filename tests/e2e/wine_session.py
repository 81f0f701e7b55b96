#!/usr/bin/env python3
"""Runs Windows programs under Wine on a virtual X display for the end-to-end tests.

Making a Wine prefix takes about ten seconds, so one session (an Xvfb display
and a fresh prefix served by a persistent wineserver) is shared by a whole
ctest run:

    python3 wine_session.py setup STATEFILE     # start Xvfb + prefix, leave them running
    python3 wine_session.py cleanup STATEFILE   # tear everything down
    python3 wine_session.py env STATEFILE       # print shell exports, for debugging by hand

Each test attaches to the running session through the state file:

    with wine_session.attach() as s:
        game = s.start_game("Starbound", log_path)
        s.focus("Starbound")
        s.type_keys("hello")

The state file comes from VELMORA_WINE_STATE unless given; the programs come
from VELMORA_EXE, VELMORA_STANDIN_GAME_EXE and VELMORA_PROBE_EXE.

Only the Python standard library is used.
"""

import contextlib
import json
import re
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEFAULT_DPI = 96
SCREEN = "1280x1024x24"

# Values the prefix needs before any program starts (see the Wine notes in the
# shared folder): focus that follows X, no waiting for a window manager, no
# crash dialog that would wait forever, and fonts that can show Chinese.
_UI_FONTS = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
             "MS Sans Serif", "Segoe UI"]
_CHINESE_FACES = ["SimSun", "宋体", "NSimSun", "新宋体", "SimHei", "黑体",
                  "Microsoft YaHei", "微软雅黑"]
_FONT_LINK = "wqy-microhei.ttc,WenQuanYi Micro Hei"
_FONT_REPLACEMENT = "WenQuanYi Micro Hei"


class SessionError(RuntimeError):
    pass


class ProbeError(SessionError):
    pass


def wait_until(predicate, timeout=10.0, interval=0.1, what=None):
    """Calls predicate until it returns something truthy and returns that.

    Raises TimeoutError naming `what` (or the predicate) when `timeout` seconds
    pass first. Exceptions from the predicate propagate.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError("timed out after %.1f s waiting for %s"
                               % (timeout, what or getattr(predicate, "__name__", "condition")))
        time.sleep(interval)


def _wine_binary():
    return shutil.which("wine") or shutil.which("wine64") or "/usr/lib/wine/wine64"


def _wineserver_binary():
    return shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def _wine_env(display, prefix):
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        # Wine takes the code page for command lines and file names from the
        # locale; UTF-8 keeps Chinese titles intact whatever CI runs with.
        "LC_ALL": "C.UTF-8",
    })
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("WINESERVER", None)
    return env


def win_path(unix_path):
    """The Windows name of a Unix path, through Wine's default Z: drive."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def _xdotool_regex(text):
    """Escapes text for xdotool's POSIX extended regular expressions."""
    out = []
    for ch in text:
        if ch in ".*+?(){}|$":
            out.append("[" + ch + "]")
        elif ch in "^[\\":
            out.append("\\" + ch)
        else:
            out.append(ch)
    return "".join(out)


# ---------------------------------------------------------------------------
# The session's lifetime: setup and cleanup run once per ctest run.

def _pid_alive(pid):
    if not pid:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie has already ended; only its parent's wait is missing.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def _pids_in_prefix(prefix):
    """Processes whose environment names this session's prefix: Wine programs
    and the wineserver. The prefix folder is unique to the session, so no
    other process can match."""
    needle = ("WINEPREFIX=" + prefix).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            # A shell that exported the session's variables is not a Wine process.
            if "wine" not in os.path.basename(os.readlink("/proc/%s/exe" % entry)):
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def _kill_and_wait(pid, match, timeout=10.0):
    """Ends the process `pid` if it still runs `match` (guards against a
    recycled pid); SIGTERM first, SIGKILL if it lingers."""
    if not _pid_alive(pid) or match not in _cmdline(pid):
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not _pid_alive(pid):
                return
            time.sleep(0.05)


def _write_state(path, state):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(state, f, indent=2)
    os.replace(tmp, path)


def _reg_file_text(dpi):
    def multi_sz(value):
        data = (value + "\0\0").encode("utf-16-le")
        return "hex(7):" + ",".join("%02x" % b for b in data)

    def quote(value):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'

    lines = ["Windows Registry Editor Version 5.00", ""]
    lines += ["[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]",
              '"UseTakeFocus"="N"', '"Managed"="N"', ""]
    lines += ["[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]",
              '"ShowCrashDialog"=dword:00000000', ""]
    lines += ["[HKEY_CURRENT_USER\\Control Panel\\Desktop]",
              '"LogPixels"=dword:%08x' % dpi, ""]
    lines += ["[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion"
              "\\FontLink\\SystemLink]"]
    lines += ["%s=%s" % (quote(name), multi_sz(_FONT_LINK)) for name in _UI_FONTS]
    lines += ["", "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]"]
    lines += ["%s=%s" % (quote(name), quote(_FONT_REPLACEMENT)) for name in _CHINESE_FACES]
    return "\r\n".join(lines) + "\r\n"


def _start_xvfb(log):
    read_fd, write_fd = os.pipe()
    try:
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True)
    finally:
        os.close(write_fd)
    data = b""
    deadline = time.monotonic() + 30
    try:
        while not data.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or proc.poll() is not None:
                proc.kill()
                raise SessionError("Xvfb did not report a display")
            ready, _, _ = select.select([read_fd], [], [], remaining)
            if ready:
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise SessionError("Xvfb closed its display pipe")
                data += chunk
    finally:
        os.close(read_fd)
    return proc.pid, ":" + data.decode().strip()


def _run_logged(cmd, env, log, timeout):
    # Output goes to a file, never to a pipe: Wine programs that a command
    # starts (explorer.exe, services) inherit its descriptors and outlive it,
    # and a pipe they hold open would keep ctest waiting.
    log.write(("$ " + " ".join(cmd) + "\n").encode())
    log.flush()
    return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                          timeout=timeout).returncode


def setup(state_file, probe_exe=None):
    """Starts Xvfb and a fresh, configured prefix and leaves both running."""
    state_file = os.path.abspath(state_file)
    if os.path.exists(state_file):
        cleanup(state_file)
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="velmora-wine-")
    prefix = os.path.join(root, "prefix")
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    state = {"root": root, "prefix": prefix, "logs": logs, "xvfb_pid": None,
             "wineserver_pid": None, "display": None}
    _write_state(state_file, state)
    log_path = os.path.join(logs, "setup.log")
    try:
        with open(log_path, "ab") as log:
            state["xvfb_pid"], state["display"] = _start_xvfb(log)
            _write_state(state_file, state)
            env = _wine_env(state["display"], prefix)

            if _run_logged([_wine_binary(), "wineboot", "-i"], env, log, 300) != 0:
                raise SessionError("wineboot failed")
            reg_file = os.path.join(root, "settings.reg")
            with open(reg_file, "w", encoding="utf-16", newline="") as f:
                f.write(_reg_file_text(DEFAULT_DPI))
            if _run_logged([_wine_binary(), "reg", "import", win_path(reg_file)],
                           env, log, 120) != 0:
                raise SessionError("reg import failed")
            # Programs wineboot left running (the desktop's explorer.exe among
            # them) read the X11 settings before they were written; ending them
            # and the server also writes the registry to disk.
            _run_logged([_wineserver_binary(), "-k"], env, log, 60)
            _run_logged([_wineserver_binary(), "-w"], env, log, 60)

            # A persistent server keeps each program start short. Without -f it
            # returns once the server accepts connections.
            if _run_logged([_wineserver_binary(), "-p"], env, log, 60) != 0:
                raise SessionError("wineserver -p failed")
            servers = [p for p in _pids_in_prefix(prefix) if "wineserver" in _cmdline(p)]
            state["wineserver_pid"] = servers[0] if servers else None
            _write_state(state_file, state)

            session = WineSession(state, state_file=state_file, probe_exe=probe_exe)
            for name in ["UseTakeFocus", "Managed"]:
                value = session.reg_query("HKCU\\Software\\Wine\\X11 Driver", name)
                if value != "N":
                    raise SessionError("%s is %r in the new prefix" % (name, value))
            if session.probe_exe:
                # Brings up the desktop process now, with output going to the
                # session log, rather than inside the first test.
                session.probe("list")
        state["setup_seconds"] = round(time.monotonic() - started, 1)
        _write_state(state_file, state)
    except BaseException:
        sys.stderr.write("setup failed; its log (%s) ends with:\n" % log_path)
        with contextlib.suppress(OSError), open(log_path, "rb") as f:
            sys.stderr.write(f.read()[-4000:].decode("utf-8", "replace") + "\n")
        cleanup(state_file)
        raise
    return state


def cleanup(state_file):
    """Ends everything the session started and removes its folder."""
    state_file = os.path.abspath(state_file)
    try:
        with open(state_file) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return
    prefix = state.get("prefix")
    root = state.get("root")
    if prefix and state.get("display") and os.path.isdir(prefix):
        env = _wine_env(state["display"], prefix)
        with contextlib.suppress(subprocess.SubprocessError, OSError):
            subprocess.run([_wineserver_binary(), "-k"], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    if prefix:
        for pid in _pids_in_prefix(prefix):
            _kill_and_wait(pid, "", timeout=5)
    if state.get("wineserver_pid"):
        _kill_and_wait(state["wineserver_pid"], "wineserver")
    if state.get("xvfb_pid"):
        _kill_and_wait(state["xvfb_pid"], "Xvfb")
    # Only a folder this module made (mkdtemp with its own prefix) is removed.
    if root and os.path.basename(root).startswith("velmora-wine-"):
        shutil.rmtree(root, ignore_errors=True)
    with contextlib.suppress(OSError):
        os.remove(state_file)


# ---------------------------------------------------------------------------
# Using the session from a test.

class StandinGame:
    """A running standin_game.exe and the log of the characters it received."""

    WINDOW_CLASS = "StandinGameWindow"
    EDIT_ID = 100

    def __init__(self, session, proc, title, log_path):
        self.session = session
        self.proc = proc
        self.title = title
        self.log_path = log_path
        self.hwnd = None

    def received(self):
        """Everything the game's edit control got as WM_CHAR so far."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8")
        except FileNotFoundError:
            return ""

    def wait_received(self, expected, timeout=10.0):
        """Waits until the log holds exactly `expected` and returns it.

        Stops early with an AssertionError once the log can no longer become
        `expected` (it is longer, or does not start with what is there)."""
        def check():
            got = self.received()
            if got == expected:
                return True
            if not expected.startswith(got):
                raise AssertionError("game received %r, expected %r" % (got, expected))
            return False
        try:
            wait_until(check, timeout, what="the game to receive %r" % expected)
        except TimeoutError:
            raise AssertionError("game received %r, expected %r"
                                 % (self.received(), expected)) from None
        return expected

    def set_title(self, title):
        result = self.session.probe("settitle", str(self.hwnd), title)
        if not result.get("ok"):
            raise SessionError("could not retitle the game: %r" % result)
        self.title = title
        return result

    def close(self, timeout=10.0):
        """Asks the game to close (WM_CLOSE) and waits for it to end; returns
        its exit code."""
        self.session.probe("close", "hwnd:%d" % self.hwnd)
        return self.proc.wait(timeout)


class WineSession:
    def __init__(self, state, state_file=None, velmora_exe=None, game_exe=None,
                 probe_exe=None):
        self.state = state
        self.state_file = state_file
        self.display = state["display"]
        self.prefix = state["prefix"]
        self.root = state["root"]
        self.logs = state["logs"]
        self.env = _wine_env(self.display, self.prefix)
        self.velmora_exe = velmora_exe or os.environ.get("VELMORA_EXE")
        self.game_exe = game_exe or os.environ.get("VELMORA_STANDIN_GAME_EXE")
        self.probe_exe = probe_exe or os.environ.get("VELMORA_PROBE_EXE")
        self.processes = []
        self._dpi_marker = os.path.join(self.root, "dpi")
        self._counter = 0

    # -- lifetime -----------------------------------------------------------

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends the programs this test started and puts the DPI back, so the
        next test finds the session as setup left it."""
        for proc in reversed(self.processes):
            self.stop(proc)
        self.processes = []
        if self.current_dpi() != DEFAULT_DPI:
            self.set_dpi(DEFAULT_DPI)

    def shutdown(self):
        """Ends this test's programs, then the whole session (as cleanup does)."""
        self.close()
        cleanup(self.state_file)

    def tmp_path(self, name):
        """A fresh path in the session folder (removed at cleanup)."""
        self._counter += 1
        folder = os.path.join(self.root, "files")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, "%d-%d-%s" % (os.getpid(), self._counter, name))

    # -- programs -------------------------------------------------------------

    def start(self, exe, *args):
        """Starts a Windows program (a Unix path) with arguments; returns the Popen.

        Its output goes to a log file in the session folder. The program is
        ended by close() if the test has not ended it."""
        name = os.path.splitext(os.path.basename(exe))[0]
        out = open(self.tmp_path(name + ".log"), "wb")
        try:
            proc = subprocess.Popen([_wine_binary(), exe] + [str(a) for a in args],
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=out, start_new_session=True)
        finally:
            out.close()
        self.processes.append(proc)
        return proc

    def stop(self, proc, timeout=10.0):
        """Ends a program started by start() (SIGTERM, then SIGKILL)."""
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout)
        if proc in self.processes:
            self.processes.remove(proc)
        return proc.returncode

    def start_game(self, title, log_path=None, timeout=20.0):
        """Starts standin_game.exe titled `title` and waits for its window."""
        if not self.game_exe:
            raise SessionError("VELMORA_STANDIN_GAME_EXE is not set")
        log_path = log_path or self.tmp_path("game-chars.txt")
        with contextlib.suppress(FileNotFoundError):
            os.remove(log_path)
        proc = self.start(self.game_exe, title, win_path(log_path))
        game = StandinGame(self, proc, title, log_path)

        def window():
            if proc.poll() is not None:
                raise SessionError("standin_game.exe exited with %s" % proc.returncode)
            for w in self.windows(title=title, cls=StandinGame.WINDOW_CLASS):
                if w["pid"]:
                    return w
            return None
        game.hwnd = wait_until(window, timeout, what="the stand-in game window")["hwnd"]
        return game

    def start_velmora(self, *args):
        if not self.velmora_exe:
            raise SessionError("VELMORA_EXE is not set")
        return self.start(self.velmora_exe, *args)

    def wine(self, *args, timeout=60):
        """Runs a Wine built-in (reg, cmd, ...) and waits; returns its exit code."""
        with open(os.path.join(self.logs, "wine-commands.log"), "ab") as log:
            return _run_logged([_wine_binary()] + [str(a) for a in args], self.env, log,
                               timeout)

    # -- reading window state ---------------------------------------------------

    def probe(self, *args, timeout=30):
        """Runs probe.exe with the arguments and returns its JSON output."""
        if not self.probe_exe:
            raise SessionError("VELMORA_PROBE_EXE is not set")
        # Files rather than pipes: see _run_logged.
        with tempfile.TemporaryFile(dir=self.root) as out, \
                open(os.path.join(self.logs, "probe-stderr.log"), "ab") as err:
            proc = subprocess.run([_wine_binary(), self.probe_exe] + [str(a) for a in args],
                                  env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err, timeout=timeout)
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        try:
            result = json.loads(text)
        except ValueError:
            raise ProbeError("probe %s exited with %d and printed %r"
                             % (" ".join(map(str, args)), proc.returncode, text)) from None
        if proc.returncode != 0:
            raise ProbeError("probe %s: %s" % (" ".join(map(str, args)),
                                               result.get("error", text)))
        return result

    def windows(self, title=None, cls=None):
        """Visible top-level windows (probe list), filtered by exact title/class."""
        return [w for w in self.probe("list")["windows"]
                if (title is None or w["title"] == title) and (cls is None or w["class"] == cls)]

    def foreground(self):
        return self.probe("foreground")

    def reg_query(self, key, name):
        """The data of a registry value as `reg query` prints it, or None."""
        with tempfile.TemporaryFile(dir=self.root) as out:
            subprocess.run([_wine_binary(), "reg", "query", key, "/v", name], env=self.env,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=60)
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        for line in text.splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) == 3 and fields[0] == name and fields[1].startswith("REG_"):
                return fields[2]
            if len(fields) == 2 and fields[0] == name and fields[1].startswith("REG_"):
                return ""
        return None

    # -- DPI --------------------------------------------------------------------

    def current_dpi(self):
        try:
            with open(self._dpi_marker) as f:
                return int(f.read())
        except (OSError, ValueError):
            return DEFAULT_DPI

    def set_dpi(self, dpi):
        """Sets the prefix's DPI (LogPixels); programs started afterwards use it.

        close() restores 96 for the next test."""
        code = self.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                         "/t", "REG_DWORD", "/d", str(int(dpi)), "/f")
        if code != 0:
            raise SessionError("reg add LogPixels failed")
        with open(self._dpi_marker, "w") as f:
            f.write(str(int(dpi)))

    # -- the X side ---------------------------------------------------------------

    def xdotool(self, *args, timeout=20, check=True):
        proc = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if check and proc.returncode != 0:
            raise SessionError("xdotool %s failed: %s"
                               % (" ".join(map(str, args)),
                                  proc.stderr.decode("utf-8", "replace").strip()))
        return proc.stdout.decode("utf-8", "replace")

    def x_window_id(self, title, exact=True):
        """The X window showing a top-level window with this title, or None."""
        pattern = _xdotool_regex(title)
        if exact:
            pattern = "^" + pattern + "$"
        out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        ids = [int(line) for line in out.split() if line.strip().isdigit()]
        return ids[0] if ids else None

    def focus(self, title, timeout=15.0):
        """Gives the window titled `title` the X focus and waits until Wine
        reports it as the foreground window; returns probe foreground."""
        wid = wait_until(lambda: self.x_window_id(title), timeout,
                         what="an X window titled %r" % title)
        attempts = [0]

        def focused():
            # --sync waits for the X focus; Wine may still be catching up, or
            # a window that appeared meanwhile may have taken the focus, so
            # the request is repeated until Wine agrees. Under load Wine can
            # miss the focus event altogether, and asking X again for the
            # focus the window already has sends no new event: every few
            # tries the focus goes to the root window first, a real change
            # for Wine to follow.
            attempts[0] += 1
            with contextlib.suppress(subprocess.TimeoutExpired, SessionError):
                if attempts[0] % 5 == 0:
                    self.xdotool("windowfocus", "--sync", self.x_root_window(), timeout=5)
                self.xdotool("windowfocus", "--sync", wid, timeout=5)
            fg = self.foreground()
            return fg if fg.get("found") and fg.get("title") == title else None
        return wait_until(focused, timeout, interval=0.2,
                          what="%r to be the foreground window" % title)

    def x_root_window(self):
        out = subprocess.run(["xwininfo", "-root"], env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=20, check=True).stdout.decode()
        return int(re.search(r"Window id: (0x[0-9a-fA-F]+)", out).group(1), 16)

    def type_keys(self, text, delay_ms=30):
        """Types text into whatever has the X focus (XTEST, like a keyboard)."""
        self.xdotool("type", "--delay", delay_ms, "--", text)

    def key(self, *keys, delay_ms=30):
        """Presses and releases each X key name (Return, KP_Enter, ctrl+a...)."""
        self.xdotool("key", "--delay", delay_ms, "--", *keys)

    def key_down(self, key):
        self.xdotool("keydown", "--", key)

    def key_up(self, key):
        self.xdotool("keyup", "--", key)

    def click(self, screen_x, screen_y, button=1):
        """Moves the pointer to screen coordinates and clicks there."""
        self.xdotool("mousemove", "--sync", int(screen_x), int(screen_y))
        self.xdotool("click", button)

    def screenshot(self, path, rect=None):
        """Saves the screen, or the area `rect` covers, as an image.

        `rect` is a probe rectangle ({"left", "top", "width", "height"}) or a
        tuple (x, y, width, height) in screen coordinates."""
        with tempfile.NamedTemporaryFile(suffix=".png", dir=self.root) as full:
            subprocess.run(["import", "-display", self.display, "-window", "root", full.name],
                           env=self.env, stdin=subprocess.DEVNULL, check=True,
                           capture_output=True, timeout=60)
            if rect is None:
                shutil.copyfile(full.name, path)
                return path
            if isinstance(rect, dict):
                x, y, w, h = rect["left"], rect["top"], rect["width"], rect["height"]
            else:
                x, y, w, h = rect
            subprocess.run(["convert", full.name, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                            "+repage", path], stdin=subprocess.DEVNULL, check=True,
                           capture_output=True, timeout=60)
        return path

    wait_until = staticmethod(wait_until)



def built_exe_paths(repo_root, who):
    """The three programs of the Windows build: from VELMORA_EXE and friends
    where set, else under repo_root/build/win. Exits naming what is missing."""
    win = os.path.join(repo_root, "build", "win")
    paths = {
        "velmora_exe": os.environ.get("VELMORA_EXE") or os.path.join(win, "Velmora.exe"),
        "game_exe": os.environ.get("VELMORA_STANDIN_GAME_EXE")
        or os.path.join(win, "tests", "winhelpers", "standin_game.exe"),
        "probe_exe": os.environ.get("VELMORA_PROBE_EXE")
        or os.path.join(win, "tests", "winhelpers", "probe.exe"),
    }
    missing = [p for p in paths.values() if not os.path.isfile(p)]
    if missing:
        raise SystemExit("%s: missing %s (build the Windows programs first)"
                         % (who, ", ".join(missing)))
    return paths

def attach(state_file=None, **exes):
    """The running session named by the state file (VELMORA_WINE_STATE by default)."""
    state_file = state_file or os.environ.get("VELMORA_WINE_STATE")
    if not state_file:
        raise SessionError("no state file: set VELMORA_WINE_STATE")
    try:
        with open(state_file) as f:
            state = json.load(f)
    except (OSError, ValueError) as e:
        raise SessionError("no running Wine session in %s (%s); run the setup first"
                           % (state_file, e)) from None
    if not _pid_alive(state.get("xvfb_pid")):
        raise SessionError("the session's Xvfb is gone")
    session = WineSession(state, state_file=state_file, **exes)
    # A test that failed before restoring the DPI must not change the next one.
    if session.current_dpi() != DEFAULT_DPI:
        session.set_dpi(DEFAULT_DPI)
    return session


def main(argv):
    if len(argv) != 3 or argv[1] not in ("setup", "cleanup", "env"):
        sys.stderr.write("usage: wine_session.py setup|cleanup|env STATEFILE\n")
        return 2
    command, state_file = argv[1], argv[2]
    if command == "setup":
        started = time.monotonic()
        state = setup(state_file, probe_exe=os.environ.get("VELMORA_PROBE_EXE"))
        print("Wine session on display %s, prefix %s, ready in %.1f s"
              % (state["display"], state["prefix"], time.monotonic() - started))
    elif command == "cleanup":
        started = time.monotonic()
        cleanup(state_file)
        print("Wine session removed in %.1f s" % (time.monotonic() - started))
    else:
        with open(state_file) as f:
            state = json.load(f)
        for key, value in _wine_env(state["display"], state["prefix"]).items():
            if key in ("DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LC_ALL"):
                print("export %s='%s'" % (key, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
