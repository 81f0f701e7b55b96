"""The player and a desktop's question before velmora's XTEST input reaches
it (GNOME's portal, KWin's prompt), the same in every desktop that asks.
The session's consent() gives the question as the player meets it:
wait_asked(n), allow(), deny(), asked() and open()."""

import re

from road_scenarios import MARKUP, assert_one_markup_per_enter
from x11_session import VELMORA, Game, LinuxRoadDriver, Velmora, enter_until_markup, shown, wait_until

# velmora's event loop wakes 10 to 13 times a second with nothing to do (its
# timers): this many wakes outlast the 5 s after which it tells the player
# that a markup has not come back.
WAKES_PAST_THE_TELLING = 150


def answered_at_start(session, answer, titles):
    """Games of these titles, then velmora, whose first XTEST input asks;
    the question answered as the player does (answer: "allow" or "deny"),
    and the last game in front. Returns the games, the consent and
    velmora."""
    games = [Game(session, title) for title in titles]
    consent = session.consent()
    velmora = Velmora(session)
    consent.wait_asked()
    getattr(consent, answer)()
    session.focus(games[-1].window)
    return games, consent, velmora


def allowed_the_markups_arrive(session):
    """velmora's first XTEST input asks; allowed, each Enter in the game has
    its markup. Returns the consent, for what the desktop says of its
    answers."""
    (game,), consent, velmora = answered_at_start(session, "allow", ["Starbound"])
    enter_until_markup(session, game)
    start = len(game.settled())
    for _ in range(3):
        velmora.tool.wait_ticks()
        session.key("Return")
    got = game.settled()[start:]
    assert_one_markup_per_enter(LinuxRoadDriver, got, 3)
    return consent


def boxes(session, velmora):
    """velmora's top-level windows on the screen besides its main one."""
    out = session.xdotool("search", "--onlyvisible", "--pid", velmora.process.pid, check=False)
    return set(int(w) for w in out.split()) - {velmora.window}


def refuse_open_questions(consent):
    """As a player who refuses every question now open."""
    while consent.open():
        consent.wait_asked(len(consent.asked()))
        consent.deny()


def refused_the_player_is_told_once(session):
    """velmora's first XTEST input asks and is refused, and so is its
    markup's: the player is told once (one box, one line on stderr), and
    nothing velmora typed arrives anywhere."""
    (notes, game), consent, velmora = answered_at_start(session, "deny", ["Notes", "Starbound"])
    # velmora's watch has seen the game in front: the Enter has its markup.
    velmora.tool.wait_ticks()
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
    assert boxes(session, velmora) == box, "velmora's boxes: %s, first %s" % (
        boxes(session, velmora), box)
    assert session.stderr_of(VELMORA).count("velmora:") == 1, session.stderr_of(VELMORA)
    # Nothing velmora typed arrived anywhere, not even the keys the X server
    # held for a refused question: the game has the player's keys alone.
    session.focus(game.window)
    got = game.settled()
    assert not re.search(MARKUP, got) and got == "gg\n\n", shown(got)
    session.focus(notes.window)
    assert notes.settled() == "", shown(notes.received())
