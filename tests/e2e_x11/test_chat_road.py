"""The road on X11 under a reparenting window manager (the scenarios every
platform shares are in test_road_scenarios.py)."""

import os
import subprocess

from x11_session import BUILD, Game, Session, Velmora, enter_until_markup, wait_until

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
