"""The Linux build's end-to-end harness in a real Wayland session: a headless
sway (a wlroots compositor) with XWayland, keys that come through the
compositor from a virtual keyboard with a real layout, and everything
tests/e2e_x11/x11_session.py offers (velmora, the game stand-ins, xdotool,
xprop) on XWayland's X display.

    from wayland_session import WaylandSession
    from x11_session import Game, Velmora, enter_until_markup, wait_until

    session = WaylandSession(layout="fr")  # keyboard layout: us, fr, de, ...
    try:
        velmora = Velmora(session)           # an X client on XWayland
        game = Game(session, "Starbound")    # an X11 game stand-in
        game.bring_to_front()                # focus through swaymsg
        session.type("gg\\n")                 # through the compositor
        session.key("Return")                # keysym names
        enter_until_markup(session, game)
    finally:
        session.stop()

WaylandSession(layout="us", variant="", xwayland=True, output="1280x800"):
  env               what programs get: DISPLAY (XWayland's), WAYLAND_DISPLAY
                    (the compositor's socket as an absolute path),
                    XDG_SESSION_TYPE=wayland, no QT_QPA_PLATFORM (a Qt
                    program picks its platform as in a real session), and a
                    runtime folder of its own as in x11_session. Without
                    XWayland (xwayland=False) there is no DISPLAY.
  start(argv, extra_env=None, **popen)  as x11_session's, with variables
                    added; the game stand-in always starts as an X11 client
                    (as Starbound's Linux build and Proton do) unless
                    extra_env names QT_QPA_PLATFORM.
  keyboard          the SeatKeyboard (the project's virtual keyboard client);
                    type(text) / key(*keysyms) /
                    down(keysym) / up(keysym) return once the compositor has
                    the keys. session.type and session.key are the same.
  focus(window)     focuses an X window by its id through swaymsg and waits
                    until XWayland has it as _NET_ACTIVE_WINDOW.
  focus_criteria(c) swaymsg "[c] focus", e.g. 'title="^Notes$"'.
  swaymsg(*args)    swaymsg's output; tree() the parsed get_tree;
                    views(**match) the windows in it (dicts with "name",
                    "shell" ("xwayland" or "xdg_shell"), "window" (the X id,
                    X windows only), "focused", "rect", "urgent", ...).
  focused_view()    the view that has the keyboard, or None.
  xtest_keyboard_id()  XInput id of "Virtual core XTEST keyboard", whose map
                    XTEST types through; set_device_layout(id, "de") gives a
                    device a real layout's map (setxkbmap -device) and
                    device_keymap(id) reads a device's map back (xkbcomp).
  watch_raw_events()  a RawEventWatch: count(kind, device, keycode) counts
                    the raw events on the X display since, from any keyboard
                    (the player's, XTEST's): what velmora types, wherever it
                    lands; caught_up() returns once the count holds every
                    event made before it (two XTEST pointer moves as the marker).
  stop()            ends every program, the keyboard and the compositor.

Programs come from VELMORA_LINUX_BUILD as in x11_session; the virtual
keyboard is tests/waylandhelpers/virtual_keyboard of that build.
XwaylandSession is what WaylandSession shares with the other compositors'
sessions (tests/e2e_desktops): the environment, the keys, the devices.

sway refuses to run as root, so it runs as an unprivileged user (nobody)
with a HOME and XDG_RUNTIME_DIR of its own, and lets root's X clients in
with xhost. Everything else runs as the test does.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_x11"))

import x11_session  # noqa: E402
from waiting import wait_until_or_none  # noqa: E402
from x11_session import BUILD, STANDIN_GAME, Session, wait_until  # noqa: E402

VIRTUAL_KEYBOARD = os.path.join(BUILD, "tests", "waylandhelpers", "virtual_keyboard")

# The user sway runs as, and its group.
COMPOSITOR_USER = 65534

# X clients of the tests start as X11 clients whatever their toolkit would
# pick in a Wayland session; velmora is left to choose (that is its own
# business, and tested).
X11_CLIENTS = {STANDIN_GAME: {"QT_QPA_PLATFORM": "xcb"}}



def keycode_of(keymap, keysym):
    """The keycode whose first group gives `keysym` unshifted or with Shift,
    in a map as xkbcomp prints it."""
    for name, body in re.findall(r"key\s+<(\w+)>\s*\{(.*?)\};", keymap, re.S):
        # The first group's symbols: "[ a, A ]" alone, or "symbols[Group1]= [ a, A ]".
        symbols = re.search(r"(?:^|=)\s*\[([^\]]*)\]", body.strip())
        if symbols and keysym in [s.strip() for s in symbols.group(1).split(",")[:2]]:
            return int(re.search(r"<%s>\s*=\s*(\d+);" % name, keymap).group(1))
    raise AssertionError("no key gives %s" % keysym)


class Compositor:
    """A headless sway with XWayland, run as an unprivileged user; stands in
    for x11_session's VirtualDisplay (new_display_var, is_alive, stop)."""

    def __init__(self, folder, xwayland=True, output="1280x800", xwayland_program=None,
                 hold_xwayland=False):
        self.folder = folder
        # What the compositor's user reads and writes lies in a short folder
        # of its own under /tmp, never in the checkout: the checkout's
        # folders may be closed to other users (a home at 0700), and a
        # socket's path must fit in 108 bytes wherever the checkout sits.
        self.own = tempfile.mkdtemp(prefix="velmora-sway-", dir="/tmp")
        os.chmod(self.own, 0o711)
        self.home = self._own_folder("home")
        self.runtime = self._own_folder("run")
        self.display_file = os.path.join(self.runtime, "x-display")
        config = os.path.join(self.own, "sway.config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %s\n" % output)
            if xwayland:
                f.write("xwayland enable\n")
                # The first X connection starts XWayland; it lets root's
                # clients in, then says which display it is. Held, it waits
                # for release_xwayland().
                self._go = os.path.join(self.own, "start-xwayland")
                wait = "while [ ! -e %s ]; do sleep 0.05; done; " % self._go if hold_xwayland else ""
                f.write("exec sh -c '%sxhost +si:localuser:root >/dev/null && "
                        "echo \"$DISPLAY\" > %s.tmp && mv %s.tmp %s'\n"
                        % ((wait,) + (self.display_file,) * 3))
            else:
                f.write("xwayland disable\n")
        os.chmod(config, 0o644)
        # Written by this process, for the tests to read.
        self.log = open(os.path.join(folder, "sway.log"), "wb")
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
        }
        if xwayland_program:
            env["WLR_XWAYLAND"] = xwayland_program  # else the machine's Xwayland
        self.process = subprocess.Popen(
            ["setpriv", "--reuid=%d" % COMPOSITOR_USER, "--regid=%d" % COMPOSITOR_USER,
             "--clear-groups", "sway", "-c", config],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.wayland_display = os.path.join(self.runtime, "wayland-1")
        wait_until(lambda: not self.is_alive() or (os.path.exists(self.wayland_display)
                                                   and self.ipc_socket()), 20,
                   "sway to start")
        if not self.is_alive():
            raise RuntimeError("sway ended at start: %s" % self.log_text())
        self.new_display_var = None
        if xwayland and not hold_xwayland:
            self.release_xwayland()

    def release_xwayland(self):
        """Lets XWayland start (if held) and waits until it has."""
        open(self._go, "w").close()
        wait_until(lambda: not self.is_alive() or os.path.exists(self.display_file), 30,
                   "XWayland to start")
        if not self.is_alive():
            raise RuntimeError("sway ended: %s" % self.log_text())
        with open(self.display_file) as f:
            self.new_display_var = f.read().strip()

    def _own_folder(self, name):
        path = os.path.join(self.own, name)
        os.makedirs(path, mode=0o700)
        os.chown(path, COMPOSITOR_USER, COMPOSITOR_USER)
        return path

    def ipc_socket(self):
        names = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime, names[0]) if names else None

    def log_text(self):
        with open(os.path.join(self.folder, "sway.log"), errors="replace") as f:
            return x11_session.shown(f.read(), 2000)

    def describe(self):
        return "sway %s" % ("running" if self.is_alive() else "gone: " + self.log_text())

    def is_alive(self):
        return self.process.poll() is None

    def stop(self):
        x11_session.end_process(self.process)
        self.log.close()
        shutil.rmtree(self.own, ignore_errors=True)


class SeatKeyboard:
    """A keyboard of the compositor's seat with a real layout: one of the
    project's keyboard clients (tests/waylandhelpers), driven a command a
    line and answering once the compositor has the keys."""

    def __init__(self, program, wayland_display, layout, variant="", log_path=None):
        self.layout = layout
        self.name = os.path.basename(program)
        argv = [program, layout] + ([variant] if variant else [])
        log = open(log_path or os.devnull, "wb")
        self.process = subprocess.Popen(argv, env=dict(os.environ, WAYLAND_DISPLAY=wayland_display),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, text=True, bufsize=1)
        log.close()
        line = self.process.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError("the keyboard %s did not start (%r, exit %s)"
                               % (self.name, line, self.process.poll()))

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("%s (%s): %r answered %r"
                               % (self.name, self.layout, line, answer))

    def type(self, text):
        """Each character by the key that gives it in the layout; a
        character the layout lacks is an error."""
        self.command("type " + text.replace("\\", "\\\\").replace("\n", "\\n"))

    def key(self, *keysyms):
        self.command("key " + " ".join(keysyms))

    def down(self, keysym):
        self.command("down " + keysym)

    def up(self, keysym):
        self.command("up " + keysym)

    def pace(self, ms):
        """Time between one key event and the next (8 ms at first)."""
        self.command("pace %d" % ms)

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


class XwaylandSession(Session):
    """A Wayland session as its programs see it: the X display is the
    compositor's XWayland, keys come from a keyboard of the compositor's
    seat (a SeatKeyboard). A compositor's session class gives
    _start_display (an object with new_display_var, wayland_display,
    is_alive(), stop() and describe(), which says how it runs or how it
    ended) and _start_keyboard(layout, variant)."""

    def __init__(self, layout="us", variant="", xwayland=True):
        self._xwayland = xwayland
        self.keyboard = None
        super().__init__()
        compositor = self.display
        self.env["WAYLAND_DISPLAY"] = compositor.wayland_display
        self.env["XDG_SESSION_TYPE"] = "wayland"
        # A session's locale is a UTF-8 one; X clients compose dead keys by it.
        self.env["LANG"] = "C.UTF-8"
        self.env.pop("LC_ALL", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        if not xwayland:
            self.env.pop("DISPLAY", None)
        try:
            self.keyboard = self._start_keyboard(layout, variant)
        except BaseException:
            self.stop()
            raise

    def display_health(self):
        return self.display.describe()

    def start(self, argv, extra_env=None, **kwargs):
        added = dict(X11_CLIENTS.get(argv[0], {}))
        added.update(extra_env or {})
        if not added:
            return super().start(argv, **kwargs)
        saved = self.env
        self.env = dict(saved, **added)
        try:
            return super().start(argv, **kwargs)
        finally:
            self.env = saved

    # Keys come through the compositor, as a keyboard's do.
    def type(self, text):
        self.keyboard.type(text)

    def key(self, *keysyms):
        self.keyboard.key(*keysyms)

    press = key

    def key_down(self, keysym):
        self.keyboard.down(keysym)

    def key_up(self, keysym):
        self.keyboard.up(keysym)

    def xtest_keyboard_id(self):
        return self.device_id("Virtual core XTEST keyboard")

    def seat_keyboard_id(self):
        """XInput id of XWayland's keyboard of the compositor's seat
        ("xwayland-keyboard:N" or "xwayland-keyboard"), which carries the
        compositor's map."""
        return self.device_id("xwayland-keyboard", pattern=r"xwayland-keyboard\S*")

    def device_id(self, name, pattern=None):
        out = self.run(["xinput", "list", "--short"])
        match = re.search(r"%s\s+id=(\d+)" % (pattern or re.escape(name)), out)
        if not match:
            raise AssertionError("no %s: %s" % (name, out))
        return int(match.group(1))

    def set_device_layout(self, device_id, layout):
        self.run(["setxkbmap", "-device", str(device_id), layout])

    def device_keymap(self, device_id):
        return self.run(["xkbcomp", "-i", str(device_id), "-xkb", self.env["DISPLAY"], "-"])

    def watch_raw_events(self):
        return RawEventWatch(self)

    def stop(self):
        if self.keyboard is not None:
            self.keyboard.stop()
            self.keyboard = None
        super().stop()


class WaylandSession(XwaylandSession):
    """One headless sway session with XWayland; see the module's text."""

    def __init__(self, layout="us", variant="", xwayland=True, output="1280x800"):
        self._output = output
        super().__init__(layout, variant, xwayland)
        self.swaysock = self.display.ipc_socket()

    def _start_display(self, args):
        return Compositor(self._folder("compositor"), self._xwayland, self._output)

    def _start_keyboard(self, layout, variant):
        return SeatKeyboard(VIRTUAL_KEYBOARD, self.display.wayland_display, layout, variant,
                            os.path.join(self.tmp, "virtual_keyboard.log"))

    def swaymsg(self, *args, check=True):
        result = subprocess.run(["swaymsg", "-s", self.swaysock] + list(args),
                                capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("swaymsg %s: %s%s" % (" ".join(args), result.stdout,
                                                      result.stderr))
        return result.stdout

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree", "-r"))

    def views(self, **match):
        """Every window in the compositor's tree (dicts as sway gives them,
        with "window" the X id of X windows), those matching all of match."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return [v for v in found if all(v.get(k) == value for k, value in match.items())]

    def focused_view(self):
        return next(iter(self.views(focused=True)), None)

    def focus_criteria(self, criteria):
        self.swaymsg("[%s] focus" % criteria)

    def focus(self, window):
        """Asks again until XWayland has the window in front: a window that
        has only just appeared may not be in the compositor's tree yet."""
        def in_front():
            self.swaymsg("[id=%d] focus" % window, check=False)
            return wait_until_or_none(lambda: self.active_window() == window, 2)
        wait_until(in_front, 20, "XWayland to have window %#x in front" % window, interval=0)

    def switch_and_press(self, window, key):
        """The window focused and the key pressed right after the compositor
        has done it (a window not yet in its tree stays where it is)."""
        self.swaymsg("[id=%d] focus" % window, check=False)
        self.key(key)


class RawEventWatch:
    """Every raw event on the X display, as xinput's XI2 monitor prints
    them: what velmora types, even where no window shows it."""

    def __init__(self, session):
        self.session = session
        self.path = os.path.join(session.tmp, "xi2-%d.txt" % len(session.processes))
        with open(self.path, "wb") as out:
            session.start(["stdbuf", "-oL", "xinput", "test-xi2", "--root"], stdout=out)
        wait_until(lambda: os.path.getsize(self.path) > 0, 10, "xinput to list the devices")

    def count(self, kind, device=None, keycode=None):
        """Raw events of a kind (RawKeyPress, RawKeyRelease, RawMotion, ...),
        from one device or any, of one key or any."""
        with open(self.path, errors="replace") as f:
            text = f.read()
        events = re.findall(r"\(%s\)\n\s+device: \d+ \((\d+)\)\n\s+detail: (\d+)" % kind, text)
        return sum(1 for source, detail in events
                   if device in (None, int(source)) and keycode in (None, int(detail)))

    def caught_up(self):
        """Returns once the monitor has printed every event the server had
        before the call: a marker made after them is waited for, the XTEST
        pointer moved by one pixel and back (two RawMotion events)."""
        before = self.count("RawMotion")
        self.session.xdotool("mousemove_relative", "--", 1, 0, "mousemove_relative", "--", -1, 0)
        wait_until(lambda: self.count("RawMotion") >= before + 2, 10,
                   "the marker on the X display")
