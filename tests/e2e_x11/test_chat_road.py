"""The road on X11 under a reparenting window manager (the scenarios every
platform shares are in test_road_scenarios.py)."""

from x11_session import Game, Session, Velmora, enter_until_markup, wait_until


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
