"""Real input method sessions for the end-to-end tests: a private D-Bus
session bus and fcitx5 with Pinyin or IBus with libpinyin, set up as a
desktop sets them up, on the Linux harness's virtual display (or any other,
such as a Wine session's), and an SDL2 game stand-in whose text goes
through the input method."""

import os
import re
import subprocess
import sys
import threading

import psutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_x11"))

import x11_session  # noqa: E402
from x11_session import Session, shown, wait_until, wait_until_or_none  # noqa: E402

SDL_GAME = x11_session.SDL_GAME

FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout={layout}
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-{layout}
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""


class InputMethod:
    """A private D-Bus session bus and one input method framework ("fcitx5"
    or "ibus") for the X display of `env`, set up as a desktop sets them up;
    `env` gets what a program of that desktop finds in its environment.
    Folders for the framework's settings go under `folder`; `fcitx5_config`
    is fcitx5's settings file as the player left it (None: none, its
    defaults); `layout` the X keyboard layout, fcitx5's own too."""

    def __init__(self, framework, env, folder, fcitx5_config=None, layout="us"):
        self.framework = framework
        self.env = env
        self.processes = []
        for name in ("home", "config", "data", "cache"):
            os.makedirs(os.path.join(folder, name), exist_ok=True)
        env.update({
            "HOME": os.path.join(folder, "home"),
            "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "XDG_DATA_HOME": os.path.join(folder, "data"),
            "XDG_CACHE_HOME": os.path.join(folder, "cache"),
        })
        bus = self._start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=1"], stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        name = {"fcitx5": "fcitx", "ibus": "ibus"}[framework]
        env.update({"XMODIFIERS": "@im=" + name, "SDL_IM_MODULE": name,
                    "GTK_IM_MODULE": name, "QT_IM_MODULE": name})
        if framework == "fcitx5":
            config = os.path.join(folder, "config", "fcitx5")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "profile"), "w") as f:
                f.write(FCITX5_PROFILE.format(layout=layout))
            if fcitx5_config is not None:
                with open(os.path.join(config, "config"), "w") as f:
                    f.write(fcitx5_config)
            # No panel or tray: nothing on the screen but the game and the tool.
            self._start(["fcitx5",
                         "--disable=classicui,kimpanel,notificationitem,cloudpinyin,clipboard"])
            wait_until(lambda: self._run("fcitx5-remote").strip() in ("0", "1", "2"), 30,
                       "fcitx5 on the session bus")
        else:
            self._start(["ibus-daemon", "--xim", "--panel", "disable", "--replace"])
            # Clients find the daemon's bus through the file it writes under
            # XDG_CONFIG_HOME for this display, as in a desktop session.
            wait_until(lambda: "unix:" in self._run("ibus", "address"), 30, "ibus-daemon's bus")

    def _start(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def _run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    # The input method's modes, as the player switches them: "chinese"
    # (Pinyin) or "direct" (letters as they are).
    def set_mode(self, mode):
        # The switch goes to the input context that has the focus; one asked
        # for before the game's context has it is lost, so it is asked for
        # again until the mode holds (both ways of asking set, not toggle).
        def switched():
            if self.framework == "fcitx5":
                self._run("fcitx5-remote", "-o" if mode == "chinese" else "-c")
            else:
                # It can say it failed when the engine is already in place.
                self._run("ibus", "engine", "libpinyin" if mode == "chinese" else "xkb:us::eng")
            return wait_until_or_none(lambda: self.mode() == mode, 2)
        try:
            wait_until(switched, 30, "the input method in %s mode" % mode)
        except AssertionError as e:
            raise AssertionError("%s; it was last %s" % (e, self.mode()))

    def mode(self):
        """The mode of the input method for the window in front."""
        if self.framework == "fcitx5":
            state = self._run("fcitx5-remote").strip()
            return {"2": "chinese", "1": "direct"}.get(state, "unknown: %r" % state)
        engine = self._run("ibus", "engine").strip()
        return {"libpinyin": "chinese", "xkb:us::eng": "direct"}.get(engine, "unknown: %r" % engine)

    def context_focused(self):
        """Whether the input method has had a window's input context
        focused: fcitx5 reports state 0 until it has. IBus tells no such
        thing (it reports no engine until one is set)."""
        return self.framework != "fcitx5" or self._run("fcitx5-remote").strip() != "0"

    def stop(self):
        if self.framework == "ibus":
            # Its helpers (the X input method server, the portal, the
            # engine) leave the daemon's process group: the daemon takes
            # them down with it, mostly.
            self._run("ibus", "exit")
        for process in reversed(self.processes):
            x11_session.end_process(process, grace=5)
        # What is left of them is known by the settings folder it was given.
        for process in psutil.process_iter(["environ"]):
            environ = process.info["environ"] or {}
            if environ.get("XDG_CONFIG_HOME") == self.env["XDG_CONFIG_HOME"]:
                process.kill()


class ImeSession(Session):
    """A Session with an input method running for it (InputMethod), named
    in the environment of every program started in it, on the X keyboard
    layout `layout` (us, fr, de)."""

    def __init__(self, framework, fcitx5_config=None, layout="us"):
        super().__init__()
        # A key held a moment too long on a busy machine must not repeat.
        self.run(["xset", "r", "off"])
        if layout != "us":
            self.run(["setxkbmap", layout])
        self.input_method = InputMethod(framework, self.env, self._folder("desktop"),
                                        fcitx5_config, layout)
        self.set_mode = self.input_method.set_mode
        self.mode = self.input_method.mode

    def keymap(self):
        """The keyboard's map as XKB gives it, every key and type."""
        return self.run(["xkbcomp", "-xkb", self.env["DISPLAY"], "-"])

    def stop(self):
        self.input_method.stop()
        super().stop()


class RawKeyCounter:
    """Counts the key releases the X server reports, whoever sent them (the
    player's keyboard or the tool typing), so a test can tell when keys have
    gone out without asking the game, which may not be reading. It listens
    once xinput has started: start it before the keys it must count."""

    def __init__(self, session):
        self.releases = 0
        self._process = session.start(["stdbuf", "-oL", "xinput", "test-xi2", "--root"],
                                      stdout=subprocess.PIPE, text=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        for line in self._process.stdout:
            if "(RawKeyRelease)" in line:
                self.releases += 1


class SdlGame(x11_session.Game):
    """The SDL2 stand-in titled as asked; what it received is read from its
    log. It reads its events once a frame of `frame_ms`, or with 0 each as
    it arrives. With pause(), it stops reading its events until resume()."""

    def __init__(self, session, title="Starbound", frame_ms=16):
        self.session = session
        self.title = title
        self.path = os.path.join(session.tmp, "sdl-game-%d.txt" % len(session.processes))
        self.pause_path = self.path + ".pause"
        open(self.path, "wb").close()
        self._argv = [SDL_GAME, title, self.path, "--frame-ms", str(frame_ms),
                      "--pause-file", self.pause_path]
        self._start()

    def _start(self):
        self._process = self.session.start(self._argv, stdout=subprocess.PIPE)
        line = self._process.stdout.readline()
        if not line:
            raise AssertionError("sdl_game ended at start; stderr: %s"
                                 % self.session.stderr_of(SDL_GAME))
        self.window = int(line)

    def wait_for(self, start, pattern, timeout, what):
        """Waits for the text received after `start` to match `pattern`
        whole; fails showing what did arrive."""
        try:
            return wait_until(lambda: re.fullmatch(pattern, self.received()[start:]), timeout, what)
        except AssertionError:
            raise AssertionError("%s: the game received %s" % (what, shown(self.received()[start:])))

    def bring_to_front(self):
        """Focuses the game, its input context focused in the input method:
        the player's mode switches act on that context. SDL gives the input
        method a moment to make the context and goes on without it if the
        answer comes later, as on a busy machine: the input method then has
        the game's context but never focuses it, and the game's keys pass it
        by. Such a game is ended and started again."""
        def context_focused():
            self.session.focus(self.window)
            if wait_until_or_none(self.session.input_method.context_focused, 5):
                return True
            x11_session.end_process(self._process, grace=5)
            self._start()
            return False
        try:
            wait_until(context_focused, 60, "the game's input context focused")
        except AssertionError as e:
            raise AssertionError("%s; the input method's mode was last %s"
                                 % (e, self.session.mode()))

    def pause(self):
        open(self.pause_path, "w").close()

    def resume(self):
        os.remove(self.pause_path)
