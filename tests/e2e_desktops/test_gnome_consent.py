"""GNOME's question before XTEST input reaches today's desktop (mutter 50,
Xwayland with libei): velmora's first XTEST input asks, the portal's
"Remote Desktop" window comes up and takes the keyboard, and the player
answers it as a player does, with the keyboard. Allowed, the markups
arrive; refused, the player is told once, and nothing is typed elsewhere."""

import re

import pytest

from mutter_session import MutterSession
from road_scenarios import MARKUP, assert_one_markup_per_enter
from waiting import wait_until_or_none
from x11_session import Game, LinuxRoadDriver, Velmora, enter_until_markup, shown, wait_until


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


def test_refused_the_player_is_told_once_and_nothing_is_typed_elsewhere(session):
    notes = Game(session, "Notes")
    game = Game(session, "Starbound")
    consent = session.consent()
    velmora = Velmora(session)
    consent.wait_asked()
    consent.deny()
    session.focus(game.window)
    session.type("gg")
    enters = 0

    def press_enter():
        """An Enter in the game, as a player who refuses every question
        that comes up meanwhile."""
        nonlocal enters
        if consent.questions.open():
            consent.wait_asked(len(consent.questions.asked()))
            consent.deny()
            session.focus(game.window)
        session.key("Return")
        enters += 1

    def told():
        press_enter()
        return wait_until_or_none(lambda: boxes(session, velmora), 2)
    box = wait_until(told, 60, "velmora to tell the player, after Enters in the game")
    # More Enters: no second box, whatever velmora makes of them.
    for _ in range(3):
        session.focus(game.window)
        press_enter()
        velmora.tool.wait_ticks(count=30)
    assert boxes(session, velmora) == box
    velmora.tool.wait_caught_up()
    # Nothing velmora typed arrived anywhere: the game has the player's keys.
    got = game.settled()
    assert not re.search(MARKUP, got) and got == "gg" + "\n" * enters, shown(got)
    session.focus(notes.window)
    assert notes.settled() == "", shown(notes.received())
