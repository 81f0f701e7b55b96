"""GNOME's question before XTEST input reaches today's desktop (mutter 50,
Xwayland with libei): velmora's first XTEST input asks, the portal's
"Remote Desktop" window comes up and takes the keyboard, and the player
answers it as a player does, with the keyboard. Allowed, the markups
arrive; refused, the player is told once, and nothing is typed elsewhere."""

import re

import pytest

from mutter_session import MutterSession
from road_scenarios import MARKUP, assert_one_markup_per_enter
from x11_session import VELMORA, Game, LinuxRoadDriver, Velmora, enter_until_markup, shown, wait_until


@pytest.fixture
def session():
    s = MutterSession("50")
    yield s
    s.stop()


def test_allowed_the_markups_arrive_and_the_player_is_asked_once(session):
    game = Game(session, "Starbound")
    consent = session.consent()
    velmora = Velmora(session)
    consent.wait_asked()
    consent.allow()
    session.focus(game.window)
    enter_until_markup(session, game)
    start = len(game.settled())
    for _ in range(3):
        velmora.tool.wait_ticks()
        session.key("Return")
    got = game.settled()[start:]
    assert_one_markup_per_enter(LinuxRoadDriver, got, 3)
    assert consent.answers() == [consent.questions.ALLOWED], consent.questions.asked()


def boxes(session, velmora):
    """velmora's top-level windows on the screen besides its main one."""
    out = session.xdotool("search", "--onlyvisible", "--pid", velmora.process.pid, check=False)
    return set(int(w) for w in out.split()) - {velmora.window}


def refuse_open_questions(consent):
    """As a player who refuses every question now open."""
    while consent.questions.open():
        consent.wait_asked(len(consent.questions.asked()))
        consent.deny()


# velmora's event loop wakes 10 to 13 times a second with nothing to do (its
# timers): this many wakes outlast the 5 s after which it tells the player
# that a markup has not come back.
WAKES_PAST_THE_TELLING = 150


def test_refused_the_player_is_told_once_and_nothing_is_typed_elsewhere(session):
    notes = Game(session, "Notes")
    game = Game(session, "Starbound")
    consent = session.consent()
    velmora = Velmora(session)
    consent.wait_asked()
    consent.deny()
    session.focus(game.window)
    session.type("gg")
    session.key("Return")
    box = wait_until(lambda: boxes(session, velmora), 30, "velmora to tell the player")
    # After a refusal each XTEST input asks again: the markup's question,
    # refused too.
    refuse_open_questions(consent)
    # Another Enter in the game: no second box.
    session.focus(game.window)
    session.key("Return")
    velmora.tool.wait_ticks(count=WAKES_PAST_THE_TELLING, timeout=60)
    refuse_open_questions(consent)
    assert boxes(session, velmora) == box
    assert session.stderr_of(VELMORA).count("velmora:") == 1, session.stderr_of(VELMORA)
    # Nothing velmora typed arrived anywhere, not even the keys Xwayland
    # held for a refused question: the game has the player's keys alone.
    session.focus(game.window)
    got = game.settled()
    assert not re.search(MARKUP, got) and got == "gg\n\n", shown(got)
    session.focus(notes.window)
    assert notes.settled() == "", shown(notes.received())
