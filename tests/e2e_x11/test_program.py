"""The program as a whole: one copy at a time, closing, and the failure
message when the X server cannot give the tool its keyboard."""

import os
import subprocess

import pytest

from expected_window import CLIENT_TWIPS, WINDOW_TITLE
from x11_session import VELMORA, Game, Session, Velmora, enter_until_markup, px, wait_until


def start_second_copy(session):
    """Starts velmora again; returns its exit code (it must leave at once)."""
    return subprocess.run([VELMORA], env=session.env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10).returncode


@pytest.fixture
def openbox_session():
    s = Session(window_manager=True)
    yield s
    s.stop()


def long_runtime_folder(session, length=200):
    """A runtime folder whose path is `length` characters long, as a user's
    can be: longer than any Unix socket path may be."""
    path = os.path.join(session.tmp, "r")
    path += "x" * (length - len(path))
    os.makedirs(path, mode=0o700)
    return path


@pytest.mark.parametrize("runtime", ["short", "200 characters", "unset"])
def test_second_copy_leaves_at_once_and_brings_the_first_to_the_front(session, runtime):
    if runtime == "200 characters":
        session.env["XDG_RUNTIME_DIR"] = long_runtime_folder(session)
        assert len(session.env["XDG_RUNTIME_DIR"]) == 200
    elif runtime == "unset":
        del session.env["XDG_RUNTIME_DIR"]
    velmora = Velmora(session)
    notes = Game(session, "Notes")
    notes.bring_to_front()
    assert start_second_copy(session) == 0
    assert session.windows_named("^%s$" % WINDOW_TITLE) == [velmora.window]
    wait_until(lambda: session.focused_window() == velmora.window, 10,
               "the running copy's window to take the focus")
    assert velmora.process.poll() is None


def test_another_users_copy_on_the_display_is_not_ours(session, tmp_path):
    """One copy per user: a copy that another user runs on the same display
    (the virtual one lets any local client in) neither stops ours nor is
    asked to come forward."""
    home = tmp_path / "nobody"
    home.mkdir(mode=0o777)
    os.chmod(tmp_path, 0o755)
    env = dict(session.env, HOME=str(home), XDG_RUNTIME_DIR=str(home))
    others = subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               VELMORA], env=env, stdin=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    session.processes.append(others)
    theirs = wait_until(lambda: session.windows_named("^%s$" % WINDOW_TITLE), 20,
                        "the other user's copy's window")
    ours = Velmora(session)
    assert ours.window not in theirs and others.poll() is None
    notes = Game(session, "Notes")
    notes.bring_to_front()
    assert start_second_copy(session) == 0
    wait_until(lambda: session.focused_window() == ours.window, 10,
               "our own copy's window to take the focus")


def test_second_copy_restores_a_minimized_window(openbox_session):
    session = openbox_session
    velmora = Velmora(session)
    # Minimizing is the window manager's work: it must have taken the
    # window over first (it says so in WM_STATE), or the request is lost.
    wait_until(lambda: "Normal" in session.window_property(velmora.window, "WM_STATE"), 20,
               "openbox to manage the window")
    session.xdotool("windowminimize", "--sync", velmora.window)
    wait_until(lambda: session.map_state(velmora.window) != "IsViewable", 10,
               "the window to be minimized")
    assert start_second_copy(session) == 0
    wait_until(lambda: session.map_state(velmora.window) == "IsViewable", 10,
               "the window to be shown again")
    wait_until(lambda: session.active_window() == velmora.window, 10,
               "the window to be the active one")
    assert len(session.windows_named("^%s$" % WINDOW_TITLE)) == 1


def test_a_copy_that_ended_leaves_the_way_free(session):
    first = Velmora(session)
    assert first.close() == 0
    second = Velmora(session)
    assert second.process.poll() is None


def test_each_display_has_its_own_copy():
    one, two = Session(), Session()
    try:
        # The same runtime folder, two displays: two sessions of one user.
        two.env["XDG_RUNTIME_DIR"] = one.env["XDG_RUNTIME_DIR"]
        Velmora(one)
        assert Velmora(two).process.poll() is None
    finally:
        one.stop()
        two.stop()


def test_close_ends_the_program_with_the_game_in_front(session, velmora):
    game = Game(session, "Starbound")
    game.bring_to_front()
    enter_until_markup(session, game)
    assert velmora.close() == 0


# (the extension the server is started without, what velmora says is missing).
# Xvfb keeps XInput whatever it is told, and its XTEST keyboard cannot be
# removed: only XTEST can be taken away for real.
MISSING = [pytest.param("XTEST", "no XTEST extension", id="xtest")]


@pytest.mark.parametrize("extension, said", MISSING)
def test_what_the_server_lacks_is_said_once(extension, said):
    """An extension the server lacks cannot appear while it runs: said once,
    saying what is missing, never the hook-failure box on each watch tick."""
    session = Session(extensions_off=[extension])
    try:
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        # The box comes as the window is shown: told apart by its size.
        size = (px(CLIENT_TWIPS[0], 96), px(CLIENT_TWIPS[1], 96))

        def message_boxes():
            return [w for w in session.windows_named("^%s$" % WINDOW_TITLE)
                    if session.geometry(w)[2:] != size]

        box = wait_until(message_boxes, 10, "the message")[0]
        assert session.stderr_of(VELMORA).count(said) == 1
        session.close_window(box)
        wait_until(lambda: not message_boxes(), 10, "the box to close")
        # The game in front for many watch ticks: nothing more is said.
        game.bring_to_front()
        velmora.tool.wait_ticks(count=30)
        assert message_boxes() == []
        assert session.stderr_of(VELMORA).count(said) == 1
        assert velmora.process.poll() is None
    finally:
        session.stop()
