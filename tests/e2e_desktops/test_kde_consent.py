"""KDE Plasma's question before XTEST input reaches today's desktop (KWin
6.7 with its prompt on, Xwayland with libei): velmora's first XTEST input
asks, KWin's "Remote Control" window comes up and takes the keyboard, and
the player answers it as a player does, with the keyboard: Enter allows,
Escape denies. Allowed, the markups arrive; allowed late, the player is
told and the markups come again; refused, the player is told once, and
nothing is typed elsewhere."""

import pytest

from consent_scenarios import (allowed_late_the_markups_come_again, allowed_the_markups_arrive,
                               first_markup_after_the_answer,
                               refused_again_after_the_box_one_markup_at_most_is_held,
                               refused_on_the_xtest_keyboard_the_player_is_told,
                               refused_the_player_is_told_once)
from kwin_session import KWinSession
from x11_session import Game, Velmora


@pytest.fixture
def session():
    s = KWinSession("kwin6", prompt=True)
    yield s
    s.stop()


def test_allowed_the_markups_arrive_and_the_player_is_asked_once(session):
    consent = allowed_the_markups_arrive(session)
    assert len(consent.asked()) == 1 and not consent.open(), consent.asked()


def test_answered_late_the_player_is_told_and_the_markups_come_again(session):
    consent = allowed_late_the_markups_come_again(session)
    assert len(consent.asked()) == 2 and not consent.open(), consent.asked()


def test_refused_the_player_is_told_once_and_nothing_is_typed_elsewhere(session):
    refused_the_player_is_told_once(session)


def test_the_enter_that_allows_types_nothing_once_the_game_is_back(session):
    """The player allows with Enter and lets go of it a moment later, once
    the game is back in front and velmora's watch has seen it there: KWin's
    window took the press, the game never got that Enter, and its release
    types nothing. The next Enters each have their markup."""
    game = Game(session, "Starbound")
    consent = session.consent()
    velmora = Velmora(session)
    consent.wait_asked()

    def game_back_in_front():
        session.focus(game.window)
        velmora.tool.wait_ticks()
    consent.allow(while_held=game_back_in_front)
    first_markup_after_the_answer(session, game)


def test_refused_on_the_xtest_keyboard_the_player_is_told(session):
    refused_on_the_xtest_keyboard_the_player_is_told(session)


def test_refused_again_after_the_box_one_markup_at_most_is_held(session):
    refused_again_after_the_box_one_markup_at_most_is_held(session)
