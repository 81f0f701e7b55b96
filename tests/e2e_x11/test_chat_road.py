"""The road on X11 under a reparenting window manager (the scenarios every
platform shares are in test_road_scenarios.py)."""

import os
import signal
import subprocess

from test_gone_keyboard import process_state
from x11_session import BUILD, Game, Session, Velmora, enter_until_markup, shown, wait_until

GRAB_WATCH = os.path.join(BUILD, "tests", "x11helpers", "grab_watch")


def test_under_a_window_manager_switching_away_and_back():
    """The road under a reparenting window manager that publishes
    _NET_ACTIVE_WINDOW and frames every window (which of the active window
    and the focus wins is the unit tests' business: here both agree)."""
    session = Session(window_manager=True)
    try:
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        notes = Game(session, "Notes")
        for window in (game, notes, game):
            session.xdotool("windowactivate", "--sync", window.window)
            wait_until(lambda: session.active_window() == window.window, 10, "the activation")
            velmora.tool.wait_ticks()
            if window is game:
                enter_until_markup(session, game)
            else:
                before = len(notes.settled())
                session.key("Return")
                assert notes.settled()[before:] == "\n"
    finally:
        session.stop()


def test_typing_holds_no_grab_of_the_server():
    """Markups go out without grabbing the X server: a grab pauses every
    other client's requests (the compositor's, the game's) and does nothing
    to the player's keys. The RECORD extension shows every client's
    requests; three Enters' markups must come with no GrabServer among
    them."""
    session = Session()
    try:
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        game.bring_to_front()
        watch = session.start([GRAB_WATCH], stdout=subprocess.PIPE, text=True)
        assert watch.stdout.readline().strip() == "watching"
        for _ in range(3):
            enter_until_markup(session, game)
        velmora.close()
        watch.terminate()
        seen = watch.communicate(timeout=10)[0].split()
        assert seen == [], "requests recorded: %r" % seen
    finally:
        session.stop()


def test_an_enter_read_after_another_window_came_to_the_front_types_nothing_there():
    """The Enter is released in the game, but velmora reads it only once
    the player has gone on to another window (velmora stopped meanwhile, as
    a busy machine can hold it back): the events that say so come after the
    Enter's, and the markup would land in that window, so none is typed.
    The game keeps its Enter."""
    session = Session()
    try:
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        chat = Game(session, "Chat")
        game.bring_to_front()
        enter_until_markup(session, game)
        before = len(game.settled())
        pid = velmora.process.pid
        os.kill(pid, signal.SIGSTOP)
        try:
            wait_until(lambda: process_state(pid) == "T", 10, "velmora to stop")
            session.key("Return")
            wait_until(lambda: game.received().endswith("\n"), 10, "the Enter in the game")
            session.focus(chat.window)
        finally:
            os.kill(pid, signal.SIGCONT)
        got = chat.settled()
        assert "^" not in got, "typed into Chat: %s" % shown(got)
        session.focus(game.window)
        got = game.settled()[before:]
        assert got == "\n", shown(got)
    finally:
        session.stop()
