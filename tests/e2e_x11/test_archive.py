"""The archive for Linux systems without the .deb, made from the Linux build
and tried where nothing but the system libraries every X11 desktop has is
installed: a minimal Debian root (debootstrap --variant=minbase, kept under
build/ between runs) with Debian's packages of those libraries, no Qt and no
Chinese font. The archive is unpacked inside with the root's own tar; the
program runs there against a virtual display outside it and types into a
game stand-in outside it too, and against a Wayland compositor outside it
with no XWayland, where it says so in a box."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

from PIL import ImageGrab

from debian_roots import in_root, minimal_root, root_env
from expected_window import CLIENT_TWIPS, WINDOW_TITLE
from players_guide import GUIDE_NAME, check_guide
from tool_process import ToolProcess
from x11_session import (BUILD, REPO_ROOT, Game, Session, enter_until_markup, px, shown,
                         wait_until)

sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e_wayland"))
from wayland_session import WaylandSession  # noqa: E402

# The first run makes the Debian root (about a minute or two of downloads).
pytestmark = pytest.mark.timeout(900)

NAME = "velmora-1.0.0-linux-x86_64"
# What every X11 desktop has, by soname: the C and C++ runtimes, zlib, GLib,
# D-Bus, libX11, libX11-xcb, libxcb, libXext, libXi, libXtst, OpenGL (glvnd's
# libGL, libEGL, libOpenGL with its libGLX and libGLdispatch), fontconfig and
# freetype. A bundled file may need these from the system and nothing else.
SYSTEM = re.compile(
    r"(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1"
    r"|ld-linux-x86-64\.so\.2|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libz\.so\.1"
    r"|lib(glib|gobject|gio|gmodule|gthread)-2\.0\.so\.0|libdbus-1\.so\.3|libX11\.so\.6"
    r"|libX11-xcb\.so\.1|libxcb\.so\.1|libXext\.so\.6|libXi\.so\.6|libXtst\.so\.6"
    r"|libGL\.so\.1|libEGL\.so\.1|libOpenGL\.so\.0|libGLX\.so\.0|libGLdispatch\.so\.0"
    r"|libfontconfig\.so\.1|libfreetype\.so\.6)")


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    out = tmp_path_factory.mktemp("archive")
    subprocess.run([os.path.join(REPO_ROOT, "scripts", "linux-archive.sh"), BUILD, str(out)],
                   check=True, capture_output=True, timeout=600)
    path = out / (NAME + ".tar.gz")
    assert path.exists()
    return path


@pytest.fixture(scope="module")
def root():
    return minimal_root()


@pytest.fixture(scope="module")
def unpacked(root, archive):
    """The archive unpacked in the root by its own tar, in a folder whose
    name has a space, a dollar and Chinese in it; the path inside the root."""
    home = tempfile.mkdtemp(prefix="player-", dir=os.path.join(root, "home"))
    inside = "/home/" + os.path.basename(home)
    games = os.path.join(home, "Games $1 游戏")
    os.makedirs(games)
    shutil.copy(archive, home)
    subprocess.run(in_root(root, ["tar", "-xzf", inside + "/" + archive.name, "-C",
                                  inside + "/Games $1 游戏"]),
                   env=root_env(), check=True, capture_output=True, timeout=120)
    yield inside + "/Games $1 游戏/" + NAME
    shutil.rmtree(home)


def outside(root, path):
    return root + path


def elf_files(folder):
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def test_holds_the_players_guide_as_plain_text(root, unpacked):
    with open(os.path.join(outside(root, unpacked), GUIDE_NAME), "rb") as f:
        check_guide(f.read(), windows=False)


def test_the_root_has_the_system_libraries_and_no_qt(root):
    libs = set()
    for folder in ("usr/lib", "usr/lib/x86_64-linux-gnu"):
        libs.update(os.listdir(os.path.join(root, folder)))
    assert not [name for name in libs if name.startswith(("libQt", "libqxcb", "libxkbcommon"))]
    fonts = [name for _, _, names in os.walk(os.path.join(root, "usr/share/fonts"))
             for name in names]
    assert fonts and not [name for name in fonts if re.search(r"uming|ukai|wqy|cjk|droid", name,
                                                              re.I)]
    for soname in ("libX11.so.6", "libxcb.so.1", "libXi.so.6", "libXtst.so.6",
                   "libfontconfig.so.1", "libGL.so.1", "libglib-2.0.so.0"):
        assert soname in libs


def test_bundled_files_need_only_each_other_and_the_system_libraries(root, unpacked):
    folder = outside(root, unpacked)
    files = list(elf_files(folder))
    bundled = set(os.listdir(os.path.join(folder, "lib")))
    assert {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6XcbQpa.so.6",
            "libxkbcommon.so.0", "libxkbcommon-x11.so.0", "libxcb-xkb.so.1"} <= bundled
    for plugin in ("platforms/libqxcb.so", "platforms/libqwayland-generic.so",
                   "wayland-shell-integration/libxdg-shell.so"):
        assert os.path.exists(os.path.join(folder, "plugins", plugin)), plugin
    system_deps = set()
    for folder_in_root in ("usr/lib", "usr/lib/x86_64-linux-gnu"):
        system_deps.update(os.listdir(os.path.join(root, folder_in_root)))
    for path in files:
        dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                                 check=True).stdout
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic)
        stray = [n for n in needed if n not in bundled and not SYSTEM.fullmatch(n)]
        assert not stray, "%s needs %s from the system" % (path, stray)
        assert not [n for n in bundled if SYSTEM.fullmatch(n)], "a system library travels"
        # ldd in the root: nothing missing, and what travels is found in the
        # archive, unless the root has it too as a system library's own
        # dependency (libbsd under libXdmcp here), which is then loaded first.
        inside = path[len(root):]
        listed = subprocess.run(in_root(root, ["ldd", inside]), env=root_env(),
                                capture_output=True, text=True, timeout=60).stdout
        assert "not found" not in listed, "%s in the root:\n%s" % (inside, listed)
        for soname, where in re.findall(r"^\s*(\S+) => (.*) \(0x", listed, re.M):
            if soname in bundled and soname not in system_deps:
                assert os.path.normpath(where).startswith(unpacked + "/lib/"), "%s: %s => %s" % (inside, soname,
                                                                               where)


def test_runs_in_the_root_and_types_a_markup_into_a_game_on_enter(root, unpacked):
    session = Session()
    try:
        env = root_env(DISPLAY=session.display.new_display_var, XDG_RUNTIME_DIR="/tmp")
        log = os.path.join(session.tmp, "stderr-velmora-in-root.txt")
        with open(log, "wb") as err:
            velmora = subprocess.Popen(in_root(root, [unpacked + "/velmora"]), env=env,
                                       stdin=subprocess.DEVNULL, stderr=err)
        session.processes.append(velmora)
        wait_until(lambda: velmora.poll() is not None or session.windows_named("^Velmora$"), 30,
                   "velmora's window")
        assert velmora.poll() is None, "velmora ended (exit %s): %s" % (
            velmora.poll(), shown(open(log, errors="replace").read(), 2000))
        game = Game(session, "Starbound")
        game.bring_to_front()
        session.type("gg")
        # The first Enters may come before the watch has seen the game.
        received = enter_until_markup(session, game, timeout=30)
        assert re.fullmatch(r"gg\n+\^[a-z]+;", received), shown(received)
    finally:
        session.stop()


def test_on_wayland_without_xwayland_it_says_so_in_a_box(root, unpacked):
    """A Wayland session with no XWayland has no X display: the archive's
    program says so in a box shown through the compositor, as a build
    against the system's Qt does, and ends when the player closes it."""
    session = WaylandSession(xwayland=False)
    try:
        socket = session.env["WAYLAND_DISPLAY"]
        env = root_env(WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland",
                       XDG_RUNTIME_DIR="/tmp")
        log = os.path.join(session.tmp, "stderr-velmora-in-root.txt")
        with open(log, "wb") as err:
            velmora = subprocess.Popen(in_root(root, [unpacked + "/velmora"],
                                               folders=[os.path.dirname(socket)]),
                                       env=env, stdin=subprocess.DEVNULL, stderr=err)
        session.processes.append(velmora)

        def said():
            return open(log, errors="replace").read()
        box = wait_until(lambda: velmora.poll() is not None or next(
            iter(session.views(name=WINDOW_TITLE)), None), 30, "the message box")
        assert box is not True, "velmora ended (exit %s) with no box: %s" % (
            velmora.poll(), shown(said(), 2000))
        assert box["shell"] == "xdg_shell"
        assert "no X display" in said()
        # It waits for the player (idle in the box's loop), then leaves.
        ToolProcess(velmora.pid).wait_caught_up()
        assert velmora.poll() is None
        # The root has no Chinese font: the box's text is drawn with the one
        # the archive carries (FreeType maps the font file it draws from).
        with open("/proc/%d/maps" % velmora.pid) as maps:
            assert outside(root, unpacked) + "/fonts/uming.ttc" in maps.read()
        session.focus_criteria('title="^%s$"' % WINDOW_TITLE)
        # The compositor hands the box the keyboard a moment after the focus
        # request: Enter until the box has taken one.
        wait_until(lambda: session.key("Return") or velmora.poll() is not None, 20,
                   "the box to close on Enter", interval=0.5)
        assert velmora.wait(10) == 1
        assert said().count("no X display") == 1
    finally:
        session.stop()


def test_in_a_chinese_locale_its_box_has_chinese_buttons(root, unpacked):
    """Qt's own texts (a box's button) come from the translation the archive
    carries: the root has no Qt to lend one. The box is the one an X server
    without XTEST brings; a picture of it is left under build/."""
    session = Session(extensions_off=["XTEST"])
    try:
        env = root_env(DISPLAY=session.display.new_display_var, XDG_RUNTIME_DIR="/tmp",
                       LANG="zh_CN.UTF-8")
        velmora = subprocess.Popen(in_root(root, [unpacked + "/velmora"]), env=env,
                                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.processes.append(velmora)
        size = (px(CLIENT_TWIPS[0], 96), px(CLIENT_TWIPS[1], 96))
        box = wait_until(lambda: [w for w in session.windows_named("^%s$" % WINDOW_TITLE)
                                  if session.geometry(w)[2:] != size], 30, "the box")[0]
        ToolProcess(velmora.pid).wait_caught_up()
        with open("/proc/%d/maps" % velmora.pid) as maps:
            assert outside(root, unpacked) + "/translations/qtbase_zh_CN.qm" in maps.read()
        x, y, width, height = session.geometry(box)
        # Beside the sessions' folders, which go with them.
        picture = os.path.join(os.path.dirname(session.tmp), "box-zh_CN.png")
        ImageGrab.grab(bbox=(x, y, x + width, y + height),
                       xdisplay=session.display.new_display_var).save(picture)
        print("the box in a Chinese locale:", picture)
    finally:
        session.stop()


def home_state(home):
    """Every path under home with its kind, mode and content."""
    state = {}
    for dirpath, dirnames, filenames in os.walk(home):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            info = os.lstat(path)
            content = None
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    content = hashlib.sha256(f.read()).hexdigest()
            state[os.path.relpath(path, home)] = (info.st_mode, content)
    return state


def desktop_exec(entry):
    """The program an entry's Exec starts: the string's escapes undone, then
    the one quoted argument's."""
    line = next(l for l in entry.splitlines() if l.startswith("Exec="))[len("Exec="):]
    value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(
        m.group(1), m.group(1)), line)
    assert value.startswith('"') and value.endswith('"'), line
    return re.sub(r'\\([\\"`$])', r"\1", value[1:-1]).replace("%%", "%")


HOMES = [
    pytest.param({}, id="empty-home"),
    pytest.param({".local/share/applications/other.desktop": "[Desktop Entry]\n",
                  ".local/share/icons/hicolor/index.theme": "x\n", ".bashrc": "# mine\n"},
                 id="home-with-its-own-menu"),
]


@pytest.mark.parametrize("files", HOMES)
def test_install_and_remove_leave_the_home_as_found(root, unpacked, files, tmp_path):
    home = tempfile.mkdtemp(prefix="home-", dir=os.path.join(root, "home"))
    try:
        for relative, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(home, relative)), exist_ok=True)
            with open(os.path.join(home, relative), "w") as f:
                f.write(text)
        before = home_state(home)
        env = root_env(HOME="/home/" + os.path.basename(home))
        subprocess.run(in_root(root, [unpacked + "/install.sh"]), env=env, check=True,
                       capture_output=True, timeout=60)
        entry = os.path.join(home, ".local/share/applications/velmora.desktop")
        icon = os.path.join(home, ".local/share/icons/hicolor/256x256/apps/velmora.png")
        assert os.path.isfile(icon)
        subprocess.run(["desktop-file-validate", entry], check=True)
        text = open(entry, encoding="utf-8").read()
        assert desktop_exec(text) == unpacked + "/velmora"
        assert "Icon=velmora\n" in text
        subprocess.run(in_root(root, [unpacked + "/install.sh", "--remove"]), env=env,
                       check=True, capture_output=True, timeout=60)
        assert home_state(home) == before
    finally:
        shutil.rmtree(home)
