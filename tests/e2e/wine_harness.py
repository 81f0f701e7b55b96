"""Runs Windows programs under Wine on a virtual X display, for the end-to-end
tests, the headless demo and the benchmarks alike. Plain Python, no pytest:

    from wine_harness import WineSession, built_programs

    exes = built_programs()
    with WineSession() as wine:                       # Xvfb + a fresh prefix
        velmora = wine.start(exes.velmora)            # a psutil.Popen
        window = wine.find_window(cls="VelmoraForm1", proc=velmora)
        game = wine.start_game("Starbound")           # stand-in that logs its keys
        wine.focus("Starbound")
        wine.key("Return")
        print(game.received())

The virtual display is pyvirtualdisplay's Xvfb; processes are found, waited
for and ended with psutil; screenshots are Pillow images. Making a Wine
prefix takes wineboot some ten seconds, so the first session makes a
template prefix in a cache folder (under build/) and every session after it
starts from a copy.
"""

import contextlib
import fcntl
import hashlib
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from types import SimpleNamespace

import psutil
from PIL import ImageGrab
from pyvirtualdisplay import Display

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e_common"))

from waiting import wait_until  # noqa: E402

DEFAULT_DPI = 96
SCREEN_SIZE = (1280, 1024)

# Values the prefix needs before any program starts (see the Wine notes in the
# shared folder): focus that follows X, no waiting for a window manager, no
# crash dialog that would wait forever, and fonts that can show Chinese.
_UI_FONTS = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
             "MS Sans Serif", "Segoe UI"]
_CHINESE_FACES = ["SimSun", "宋体", "NSimSun", "新宋体", "SimHei", "黑体",
                  "Microsoft YaHei", "微软雅黑"]
_FONT_LINK = "wqy-microhei.ttc,WenQuanYi Micro Hei"
_FONT_REPLACEMENT = "WenQuanYi Micro Hei"

# The files of a prefix that Wine only ever reads: the template's copies are
# linked rather than copied, which makes a new prefix take a fraction of a
# second instead of copying some 700 MB.
_READ_ONLY_DIRS = (os.path.join("drive_c", "windows", "system32"),
                   os.path.join("drive_c", "windows", "syswow64"))


class SessionError(RuntimeError):
    pass


class ProbeError(SessionError):
    pass


def win_path(unix_path):
    """The Windows name of a Unix path, through Wine's default Z: drive."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def built_programs(win_build=None):
    """The programs of the Windows build: from VELMORA_EXE,
    VELMORA_STANDIN_GAME_EXE and VELMORA_PROBE_EXE where set, else under
    build/win of the repository. Raises SessionError naming what is missing."""
    win = win_build or os.path.join(REPO_ROOT, "build", "win")
    helpers = os.path.join(win, "tests", "winhelpers")
    exes = SimpleNamespace(
        velmora=os.environ.get("VELMORA_EXE") or os.path.join(win, "Velmora.exe"),
        game=os.environ.get("VELMORA_STANDIN_GAME_EXE") or os.path.join(helpers, "standin_game.exe"),
        probe=os.environ.get("VELMORA_PROBE_EXE") or os.path.join(helpers, "probe.exe"))
    missing = [p for p in vars(exes).values() if not os.path.isfile(p)]
    if missing:
        raise SessionError("missing %s (build the Windows programs first: scripts/build.sh)"
                           % ", ".join(missing))
    return exes


def _ere_escape(text):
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


def _wine():
    return shutil.which("wine") or "/usr/lib/wine/wine64"


def _wineserver():
    return shutil.which("wineserver") or "/usr/lib/wine/wineserver"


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


def _base_env(display, prefix):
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
    for name in ("WAYLAND_DISPLAY", "WINESERVER", "XAUTHORITY"):
        env.pop(name, None)
    return env


def _run_logged(cmd, env, log_path, timeout):
    # Output goes to a file, never to a pipe: Wine programs that a command
    # starts (explorer.exe, services) inherit its descriptors and outlive it,
    # and a pipe they held open would keep the caller (ctest) waiting.
    with open(log_path, "ab") as log:
        log.write(("$ " + " ".join(cmd) + "\n").encode())
        log.flush()
        return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              timeout=timeout).returncode


def _prefix_processes(prefix):
    """Wine processes (programs and the wineserver) of this prefix. The prefix
    folder is unique to its session, so no other process can match."""
    found = []
    for proc in psutil.process_iter(["name", "exe"]):
        if proc.pid == os.getpid():
            continue
        try:
            # A shell that exported the session's variables is not a Wine process.
            if "wine" not in os.path.basename(proc.info["exe"] or ""):
                continue
            if proc.environ().get("WINEPREFIX") == prefix:
                found.append(proc)
        except (psutil.Error, OSError):
            continue
    return found


def end_processes(processes, timeout=5.0):
    """SIGTERM, then SIGKILL for whatever is left; waits for all of them."""
    processes = [p for p in processes if p.is_running()]
    for proc in processes:
        with contextlib.suppress(psutil.Error):
            proc.terminate()
    _, alive = psutil.wait_procs(processes, timeout=timeout)
    for proc in alive:
        with contextlib.suppress(psutil.Error):
            proc.kill()
    psutil.wait_procs(alive, timeout=timeout)


class PrefixTemplate:
    """A configured prefix made once by wineboot and kept in `folder`, named
    by what it depends on (the Wine version and the settings), so a new Wine
    or new settings make a new one."""

    def __init__(self, folder):
        self.folder = folder

    def path(self):
        version = subprocess.run([_wine(), "--version"], capture_output=True, text=True,
                                 timeout=60).stdout.strip()
        key = hashlib.sha256((version + _reg_file_text(DEFAULT_DPI)).encode()).hexdigest()[:12]
        return os.path.join(self.folder, "prefix-" + key)

    def ensure(self, display):
        """The template's path, made first if it is not there yet."""
        os.makedirs(self.folder, exist_ok=True)
        path = self.path()
        with open(os.path.join(self.folder, "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(path, "velmora-ready")):
                shutil.rmtree(path, ignore_errors=True)
                self._make(path, display)
        return path

    def _make(self, path, display):
        work = path + ".making"
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        prefix = os.path.join(work, "prefix")
        log = os.path.join(self.folder, "make-template.log")
        env = _base_env(display, prefix)
        try:
            if _run_logged([_wine(), "wineboot", "-i"], env, log, 300) != 0:
                raise SessionError("wineboot failed; see %s" % log)
            reg_file = os.path.join(work, "settings.reg")
            with open(reg_file, "w", encoding="utf-16", newline="") as f:
                f.write(_reg_file_text(DEFAULT_DPI))
            if _run_logged([_wine(), "reg", "import", win_path(reg_file)], env, log, 120) != 0:
                raise SessionError("reg import failed; see %s" % log)
            for name in ("UseTakeFocus", "Managed"):
                query = [_wine(), "reg", "query", "HKCU\\Software\\Wine\\X11 Driver", "/v", name]
                if _run_logged(query, env, log, 60) != 0:
                    raise SessionError("%s is missing from the new prefix" % name)
        finally:
            # Ending the server writes the registry to disk.
            _run_logged([_wineserver(), "-k"], env, log, 60)
            _run_logged([_wineserver(), "-w"], env, log, 60)
            end_processes(_prefix_processes(prefix))
        os.rename(prefix, path)
        shutil.rmtree(work, ignore_errors=True)
        open(os.path.join(path, "velmora-ready"), "w").close()

    @staticmethod
    def copy(template, prefix):
        def link_or_copy(src, dst):
            rel = os.path.relpath(src, template)
            if rel.startswith(_READ_ONLY_DIRS):
                os.link(src, dst)
            else:
                shutil.copy2(src, dst)
        shutil.copytree(template, prefix, symlinks=True, copy_function=link_or_copy)
        os.remove(os.path.join(prefix, "velmora-ready"))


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
        self._hidden = []  # (start, end) in all_received(), oldest first

    def all_received(self):
        """Everything the game's edit control got as WM_CHAR so far."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8")
        except FileNotFoundError:
            return ""

    def received(self):
        """What the game got, less what was typed only to find the tool
        ready (see hide_from)."""
        text = self.all_received()
        for start, end in reversed(self._hidden):
            text = text[:start] + text[end:]
        return text

    def hide_from(self, start):
        """Leaves what arrived since `start` (a length of all_received())
        out of received(), and empties the edit control, so that keys typed
        only to see the tool at work leave no trace in what tests compare."""
        self._hidden.append((start, len(self.all_received())))
        edits = [c for c in self.session.probe("controls", "hwnd:%d" % self.hwnd)["controls"]
                 if c["class"].lower() == "edit"]
        for edit in edits:
            result = self.session.probe("settitle", edit["hwnd"], "")
            if not result.get("ok"):
                raise SessionError("could not empty the game's edit control: %r" % result)

    def set_title(self, title):
        result = self.session.probe("settitle", self.hwnd, title)
        if not result.get("ok"):
            raise SessionError("could not retitle the game: %r" % result)
        self.title = title

    def close(self, timeout=10.0):
        """Asks the game to close (WM_CLOSE) and waits for it; returns its exit code."""
        self.session.probe("close", "hwnd:%d" % self.hwnd)
        return self.proc.wait(timeout)


X_RESOURCES = "*customization: -color\n"


class WineSession:
    """A virtual X display and a fresh Wine prefix with its own persistent
    wineserver, and the means to run and drive Windows programs in them."""

    def __init__(self, programs=None, dpi=DEFAULT_DPI, cache_dir=None, keep_logs_in=None,
                 layout=None, display=None):
        self.programs = programs or built_programs()
        # An X display of someone else's (the Linux harness's, with the Linux
        # program on it) instead of an Xvfb of the session's own; its layout
        # is the owner's business.
        self.given_display = display
        # Wine reads the X keyboard's layout as each of its programs starts:
        # one other than Xvfb's US layout is set before any of them does.
        self.layout = layout
        self.cache_dir = cache_dir or os.environ.get("VELMORA_E2E_CACHE") or os.path.join(
            REPO_ROOT, "build", "e2e-cache")
        self.keep_logs_in = keep_logs_in
        self.start_dpi = dpi
        self.display = None
        self.root = None
        self.prefix = None
        self.env = None
        self.processes = []
        self._xvfb = None
        self._counter = 0
        self._dpi = DEFAULT_DPI
        self._probe_server = None
        self._probe_buffer = b""

    # -- lifetime ----------------------------------------------------------------

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def open(self):
        started = time.monotonic()
        self.root = tempfile.mkdtemp(prefix="velmora-wine-")
        self.prefix = os.path.join(self.root, "prefix")
        os.makedirs(self.logs)
        try:
            if self.given_display:
                self.display = self.given_display
            else:
                self._xvfb = Display(backend="xvfb", size=SCREEN_SIZE, color_depth=24,
                                     extra_args=["-nolisten", "tcp", "-noreset"],
                                     manage_global_env=False)
                self._xvfb.start()
                self.display = self._xvfb.new_display_var
            if self.layout is not None:
                subprocess.run(["setxkbmap", self.layout], env=dict(os.environ, DISPLAY=self.display),
                               stdin=subprocess.DEVNULL, check=True, timeout=30)
            template = PrefixTemplate(self.cache_dir).ensure(self.display)
            PrefixTemplate.copy(template, self.prefix)
            self.env = _base_env(self.display, self.prefix)
            # What a Debian X login loads (/etc/X11/Xresources/x11-common). A
            # display with no resources at all makes libX11 look for
            # ~/.Xdefaults on disk at every resource query, and Wine makes one
            # at every font selection.
            subprocess.run(["xrdb", "-merge"], input=X_RESOURCES, text=True, env=self.env,
                           check=True, timeout=30)
            # A persistent server keeps each program start short. Without -f it
            # returns once the server accepts connections.
            if _run_logged([_wineserver(), "-p"], self.env, self.log_path("session"), 60) != 0:
                raise SessionError("wineserver -p failed")
            if self.start_dpi != DEFAULT_DPI:
                self.set_dpi(self.start_dpi)
            # Brings up the desktop process now rather than inside the first test.
            self.probe("list")
        except BaseException:
            self.close()
            raise
        self.open_seconds = time.monotonic() - started
        return self

    def close(self):
        """Ends every program of the session, its wineserver and its display,
        and removes its folder (after copying the logs, if asked to)."""
        if self.root is None:
            return
        self._stop_probe_server()
        for proc in reversed(self.processes):
            self.stop(proc)
        if self.env is not None:
            with contextlib.suppress(subprocess.SubprocessError, OSError):
                subprocess.run([_wineserver(), "-k"], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            end_processes(_prefix_processes(self.prefix))
        if self._xvfb is not None:
            with contextlib.suppress(Exception):
                self._xvfb.stop()
        if self.keep_logs_in:
            shutil.copytree(self.logs, self.keep_logs_in, dirs_exist_ok=True)
        shutil.rmtree(self.root, ignore_errors=True)
        self.root = None

    @property
    def logs(self):
        return os.path.join(self.root, "logs")

    def log_path(self, name):
        return os.path.join(self.logs, name + ".log")

    def tmp_path(self, name):
        """A fresh path in the session folder (removed when the session closes)."""
        self._counter += 1
        folder = os.path.join(self.root, "files")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, "%d-%s" % (self._counter, name))

    # -- programs ------------------------------------------------------------------

    def start(self, exe, *args, env=None):
        """Starts a Windows program (a Unix path) with arguments; returns its
        psutil.Popen. Its output (and any Wine trace) goes to .log_of(proc).
        `env` adds to or overrides the session's environment (e.g. WINEDEBUG).
        close() ends it if the caller has not."""
        name = os.path.splitext(os.path.basename(exe))[0]
        log_path = self.tmp_path(name + ".log")
        with open(log_path, "wb") as out:
            proc = psutil.Popen([_wine(), exe] + [str(a) for a in args],
                                env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                stdout=out, stderr=out, start_new_session=True)
        proc.log_path = log_path
        self.processes.append(proc)
        return proc

    @staticmethod
    def log_of(proc):
        with open(proc.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self, proc, timeout=10.0):
        """Ends a program started by start() (SIGTERM, then SIGKILL); returns its exit code."""
        if proc.poll() is None:
            end_processes([proc], timeout)
        if proc in self.processes:
            self.processes.remove(proc)
        return proc.poll()

    def program_processes(self, exe_name):
        """The running processes of the session whose Windows program is exe_name."""
        return [p for p in _prefix_processes(self.prefix)
                if self._runs(p, exe_name)]

    @staticmethod
    def _runs(proc, exe_name):
        with contextlib.suppress(psutil.Error):
            return (proc.status() != psutil.STATUS_ZOMBIE and
                    any(os.path.basename(a.replace("\\", "/")).lower() == exe_name.lower()
                        for a in proc.cmdline()))
        return False

    def start_game(self, title, timeout=20.0, times_path=None):
        """Starts standin_game.exe titled `title` and waits for its window;
        with `times_path`, the game notes there when each character and each
        Enter release came."""
        log_path = self.tmp_path("game-chars.txt")
        extra = [win_path(times_path)] if times_path else []
        proc = self.start(self.programs.game, title, win_path(log_path), *extra)
        game = StandinGame(self, proc, title, log_path)
        game.hwnd = self.find_window(cls=StandinGame.WINDOW_CLASS, title=title, proc=proc,
                                     timeout=timeout)["hwnd"]
        return game

    def start_velmora(self, env=None):
        return self.start(self.programs.velmora, env=env)

    def wine(self, *args, timeout=60):
        """Runs a Wine built-in (reg, cmd, ...) and waits; returns its exit code."""
        return _run_logged([_wine()] + [str(a) for a in args], self.env,
                           self.log_path("wine-commands"), timeout)

    def reg_add(self, key, name, data, kind="REG_SZ"):
        if self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f") != 0:
            raise SessionError("reg add %s\\%s failed" % (key, name))

    def set_dpi(self, dpi):
        """The prefix's DPI (LogPixels), for programs started afterwards."""
        if dpi != self._dpi:
            self.reg_add("HKCU\\Control Panel\\Desktop", "LogPixels", int(dpi), "REG_DWORD")
            self._dpi = dpi
            # A probe started before would keep the old DPI.
            self._stop_probe_server()

    # -- reading window state ----------------------------------------------------

    def probe(self, *args, timeout=30):
        """Asks probe.exe and returns its JSON answer. One probe process
        answers every question of the session ("probe serve"), which spares a
        Wine program start per question."""
        words = [str(a) for a in args]
        if any("\t" in w or "\n" in w for w in words):
            return self._probe_once(words, timeout)
        for attempt in range(2):
            try:
                answer = self._ask_probe_server(words, timeout)
                break
            except (OSError, EOFError):
                # The server ended (a busy machine can fail a Wine program's
                # start); a new one is asked once more.
                self._stop_probe_server()
                if attempt == 1:
                    raise ProbeError("the probe server ended; see %s"
                                     % self.log_path("probe-stderr")) from None
        return self._probe_result(words, answer.pop("status", 0), answer)

    def _ask_probe_server(self, words, timeout):
        if self._probe_server is None:
            # Its stderr goes to a file, and it starts no other program, so
            # nothing else can hold its pipes open.
            with open(self.log_path("probe-stderr"), "ab") as err:
                self._probe_server = subprocess.Popen(
                    [_wine(), self.programs.probe, "serve"], env=self.env,
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err,
                    start_new_session=True)
            self._probe_buffer = b""
        server = self._probe_server
        server.stdin.write(("\t".join(words) + "\n").encode("utf-8"))
        server.stdin.flush()
        deadline = time.monotonic() + timeout
        while b"\n" not in self._probe_buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self._stop_probe_server()
                raise ProbeError("probe %s: no answer in %d s" % (" ".join(words), timeout))
            ready, _, _ = select.select([server.stdout], [], [], remaining)
            if ready:
                chunk = os.read(server.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError
                self._probe_buffer += chunk
        line, self._probe_buffer = self._probe_buffer.split(b"\n", 1)
        try:
            return json.loads(line.decode("utf-8", "replace"))
        except ValueError:
            raise ProbeError("probe %s answered %r" % (" ".join(words), line)) from None

    def _stop_probe_server(self):
        server, self._probe_server = self._probe_server, None
        if server is not None:
            with contextlib.suppress(OSError):
                server.stdin.close()
            try:
                server.wait(5)
            except subprocess.TimeoutExpired:
                end_processes([psutil.Process(server.pid)])
            with contextlib.suppress(OSError):
                server.stdout.close()

    def _probe_once(self, words, timeout):
        """Runs probe.exe once for one question."""
        # Files rather than pipes: see _run_logged.
        with tempfile.TemporaryFile(dir=self.root) as out, \
                open(self.log_path("probe-stderr"), "ab") as err:
            proc = subprocess.run([_wine(), self.programs.probe] + words, env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=timeout)
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        try:
            result = json.loads(text)
        except ValueError:
            raise ProbeError("probe %s exited with %d and printed %r"
                             % (" ".join(words), proc.returncode, text)) from None
        return self._probe_result(words, proc.returncode, result)

    @staticmethod
    def _probe_result(words, status, result):
        if status != 0:
            raise ProbeError("probe %s: %s" % (" ".join(words), result.get("error", result)))
        return result

    def windows(self, title=None, cls=None, pid=None):
        """Visible top-level windows, filtered by exact title, class and Windows pid."""
        return [w for w in self.probe("list")["windows"]
                if (title is None or w["title"] == title) and (cls is None or w["class"] == cls)
                and (pid is None or w["pid"] == pid)]

    def find_window(self, cls=None, title=None, proc=None, timeout=20.0):
        """Waits for a visible top-level window of that class and title and
        returns its probe entry; fails at once if `proc` exits first."""
        def found():
            if proc is not None and proc.poll() is not None:
                raise SessionError("%s exited with %s before showing its window"
                                   % (proc.args[1], proc.returncode))
            matches = self.windows(title=title, cls=cls)
            return matches[0] if matches else None
        return wait_until(found, timeout, what="a window of class %r titled %r" % (cls, title))

    def foreground(self):
        return self.probe("foreground")

    # -- the X side ------------------------------------------------------------------

    def xdotool(self, *args, timeout=20, check=True):
        proc = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if check and proc.returncode != 0:
            raise SessionError("xdotool %s failed: %s"
                               % (" ".join(map(str, args)),
                                  proc.stderr.decode("utf-8", "replace").strip()))
        return proc.stdout.decode("utf-8", "replace")

    def x_window_id(self, title):
        """The X window showing a top-level window with exactly this title, or None."""
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % _ere_escape(title),
                           check=False)
        ids = [int(line) for line in out.split() if line.strip().isdigit()]
        return ids[0] if ids else None

    def focus(self, title, timeout=40.0):
        """Gives the window titled `title` the X focus and waits until Wine
        reports it as the foreground window; returns probe foreground."""
        wid = wait_until(lambda: self.x_window_id(title), timeout,
                         what="an X window titled %r" % title)
        return self._focus_x_window(wid, lambda fg: fg.get("title") == title, title, timeout)

    def focus_hwnd(self, hwnd, timeout=40.0):
        """focus() for the window `hwnd`, whatever other windows share its
        title (xdotool's search ignores case)."""
        wid = wait_until(lambda: self.probe("window", "hwnd:%d" % hwnd).get("x11_window"),
                         timeout, what="the X window of hwnd %d" % hwnd)
        return self._focus_x_window(wid, lambda fg: fg.get("hwnd") == hwnd, hwnd, timeout)

    def focus_root(self):
        """Gives the X focus to the root window: no program has it."""
        self.xdotool("windowfocus", "--sync", self._x_root_window(), timeout=5)

    def _focus_x_window(self, wid, is_it, name, timeout):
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
                    self.focus_root()
                self.xdotool("windowfocus", "--sync", wid, timeout=5)
            fg = self.foreground()
            return fg if fg.get("found") and is_it(fg) else None
        return wait_until(focused, timeout, interval=0.2,
                          what="%r to be the foreground window" % name)

    def _x_root_window(self):
        out = subprocess.run(["xwininfo", "-root"], env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=20, check=True).stdout.decode()
        return int(re.search(r"Window id: (0x[0-9a-fA-F]+)", out).group(1), 16)

    def type_keys(self, text, delay_ms=30):
        """Types text into whatever has the X focus (XTEST, like a keyboard)."""
        self.xdotool("type", "--delay", delay_ms, "--", text)

    def key(self, *keys, delay_ms=30):
        """Presses and releases each X key name (Return, KP_Enter, ctrl+a...)."""
        self.xdotool("key", "--delay", delay_ms, "--", *keys)

    press = key
    type = type_keys

    def key_down(self, key):
        self.xdotool("keydown", "--", key)

    def key_up(self, key):
        self.xdotool("keyup", "--", key)

    def pointer(self):
        where = dict(line.split("=", 1) for line in
                     self.xdotool("getmouselocation", "--shell").split() if "=" in line)
        return int(where["X"]), int(where["Y"]), int(where.get("WINDOW", 0))

    def move_pointer(self, x, y):
        # "mousemove --sync" waits for the pointer to move, which it never
        # does when it is already there (a second click on the same box).
        if self.pointer()[:2] != (x, y):
            self.xdotool("mousemove", "--sync", int(x), int(y))

    def click(self, x, y, button=1):
        """Moves the pointer to screen coordinates and clicks there."""
        self.move_pointer(x, y)
        self.xdotool("click", button)

    def screenshot(self, rect=None):
        """The screen, or the part `rect` covers, as a Pillow RGB image.
        `rect` is a probe rectangle or a tuple (x, y, width, height)."""
        if isinstance(rect, dict):
            rect = (rect["left"], rect["top"], rect["width"], rect["height"])
        bbox = None if rect is None else (rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3])
        return ImageGrab.grab(bbox=bbox, xdisplay=self.display).convert("RGB")

    def steady_screenshot(self, rect, timeout=20.0):
        """A screenshot taken until two in a row agree: Wine copies a window to
        the X screen a little after it is painted."""
        last = {}

        def steady():
            image = self.screenshot(rect)
            same = last.get("image") is not None and \
                last["image"].tobytes() == image.tobytes()
            last["image"] = image
            return image if same else None
        return wait_until(steady, timeout, interval=0.3, what="a steady screenshot")

    wait_until = staticmethod(wait_until)
