"""GNOME's question before XTEST input reaches today's desktop (mutter 50,
Xwayland with libei): velmora's first XTEST input asks, the portal's
"Remote Desktop" window comes up and takes the keyboard, and the player
answers it as a player does, with the keyboard. Allowed, the markups
arrive; allowed late, the player is told and the markups come again;
refused, the player is told once, and nothing is typed elsewhere."""

import pytest

from consent_scenarios import (allowed_late_the_markups_come_again, allowed_the_markups_arrive,
                               refused_again_after_the_box_one_markup_at_most_is_held,
                               refused_on_the_xtest_keyboard_the_player_is_told,
                               refused_the_player_is_told_once)
from mutter_session import MutterSession, PortalQuestions


@pytest.fixture
def session():
    s = MutterSession("50")
    yield s
    s.stop()


def test_allowed_the_markups_arrive_and_the_player_is_asked_once(session):
    consent = allowed_the_markups_arrive(session)
    assert consent.answers() == [PortalQuestions.ALLOWED], consent.asked()


def test_answered_late_the_player_is_told_and_the_markups_come_again(session):
    consent = allowed_late_the_markups_come_again(session)
    assert consent.answers() == [PortalQuestions.CANCELLED, PortalQuestions.ALLOWED], \
        consent.asked()


def test_refused_the_player_is_told_once_and_nothing_is_typed_elsewhere(session):
    refused_the_player_is_told_once(session)


def test_refused_on_the_xtest_keyboard_the_player_is_told(session):
    refused_on_the_xtest_keyboard_the_player_is_told(session)


def test_refused_again_after_the_box_one_markup_at_most_is_held(session):
    refused_again_after_the_box_one_markup_at_most_is_held(session)
