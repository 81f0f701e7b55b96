"""The program as a whole: one copy at a time, closing, and the failure
message when the X server cannot give the tool its keyboard."""

import os
import subprocess
import time

import pytest

from expected_window import CLIENT_TWIPS, WINDOW_TITLE
from x11_session import VELMORA, Game, Session, Velmora, px, wait_until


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
    session.xdotool("windowminimize", "--sync", velmora.window)
    assert session.map_state(velmora.window) != "IsViewable"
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
    game.enter_until_markup()
    assert velmora.close() == 0


@pytest.fixture
def session_without_xtest():
    s = Session(extensions_off=["XTEST"])
    yield s
    s.stop()


def test_failure_message_when_the_server_lacks_xtest(session_without_xtest):
    session = session_without_xtest
    velmora = Velmora(session)
    game = Game(session, "Starbound")
    game.bring_to_front()

    def message_box():
        boxes = [w for w in session.windows_named("^%s$" % WINDOW_TITLE) if w != velmora.window]
        return boxes[0] if boxes else None

    box = wait_until(message_box, 10, "the failure message")
    width, height = session.geometry(box)[2:]
    assert (width, height) != (px(CLIENT_TWIPS[0], 96), px(CLIENT_TWIPS[1], 96))
    # One box at a time: the watch waits while it is open.
    time.sleep(1)
    assert len(session.windows_named("^%s$" % WINDOW_TITLE)) == 2
    # Closing it lets the watch go on: with the game in front again, the
    # next tick fails again and says so again.
    session.close_window(box)
    wait_until(lambda: message_box() is None, 10, "the box to close")
    game.bring_to_front()
    wait_until(message_box, 10, "the failure message again")
    assert velmora.process.poll() is None
