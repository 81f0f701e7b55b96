"""The player and a desktop's question before velmora's XTEST input reaches
it (GNOME's portal, KWin's prompt), the same in every desktop that asks.
The session's consent() gives the question as the player meets it:
wait_asked(n), allow(), deny(), asked() and open()."""

import re

from road_scenarios import MARKUP, assert_one_markup_per_enter
from test_gone_keyboard import DEVICE_KEYS, keyboards, removed_while_stopped
from waiting import wait_until_or_none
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


def three_enters_each_with_its_markup(session, game, velmora):
    """Three Enters in the game, each with one markup. The markups go
    through the compositor, by another road than the test's own keys (the
    markers that tell the game's input has settled): they are awaited
    before the game's input is read as settled."""
    start = len(game.settled())
    before = len(re.findall(MARKUP, game.received()))
    for _ in range(3):
        velmora.tool.wait_ticks()
        session.key("Return")
    wait_until_or_none(lambda: len(re.findall(MARKUP, game.received())) >= before + 3, 10)
    got = game.settled()[start:]
    assert_one_markup_per_enter(LinuxRoadDriver, got, 3)


def first_markup_after_the_answer(session, game):
    """Enter in the game until a markup follows one. The key that answered
    the question went to the question's window, which took its press: its
    release, with the game back in front, must type nothing (the game got
    no Enter). A markup it typed comes before the first Enter here."""
    start = len(game.received())
    got = enter_until_markup(session, game)[start:]
    before_the_first_enter = got.split("\n", 1)[0]
    assert not re.search(MARKUP, before_the_first_enter), shown(got)


def allowed_the_markups_arrive(session):
    """velmora's first XTEST input asks; allowed, each Enter in the game has
    its markup. Returns the consent, for what the desktop says of its
    answers."""
    (game,), consent, velmora = answered_at_start(session, "allow", ["Starbound"])
    first_markup_after_the_answer(session, game)
    three_enters_each_with_its_markup(session, game, velmora)
    return consent


def boxes(session, velmora):
    """velmora's top-level windows on the screen besides its main one."""
    out = session.xdotool("search", "--onlyvisible", "--pid", velmora.process.pid, check=False)
    return set(int(w) for w in out.split()) - {velmora.window}


def allowed_late_the_markups_come_again(session):
    """velmora's first XTEST input asks and is refused by mistake; the
    question of the Enter's markup that follows is left unanswered until
    velmora has told the player, and allowed once the player has closed
    velmora's box: each Enter has its markup from then on. Returns the
    consent."""
    (game,), consent, velmora = answered_at_start(session, "deny", ["Starbound"])
    velmora.tool.wait_ticks()
    session.key("Return")
    consent.wait_asked(2)
    # The player reads the box and closes it, turns back to the question
    # and allows it.
    close_the_box(session, velmora)
    consent.wait_asked(2)
    consent.allow()
    session.focus(game.window)
    first_markup_after_the_answer(session, game)
    three_enters_each_with_its_markup(session, game, velmora)
    assert not boxes(session, velmora)
    assert session.stderr_of(VELMORA).count("velmora:") == 1, session.stderr_of(VELMORA)
    return consent


def refused_the_player_is_told_once(session):
    """velmora's first XTEST input asks and is refused, and so is its
    markup's: the player is told once (one box, one line on stderr), asked
    nothing more while the box is up, and nothing velmora typed arrives anywhere but in the
    game, where the X server may type the markup it held for the refused
    question."""
    (notes, game), consent, velmora = answered_at_start(session, "deny", ["Notes", "Starbound"])
    # velmora's watch has seen the game in front: the Enter has its markup.
    velmora.tool.wait_ticks()
    session.type("gg")
    session.key("Return")
    # After a refusal each XTEST input asks again: the markup's question
    # comes up at once and takes the keyboard, and the player refuses it
    # too. XWayland then types the keys it held for it itself, into
    # whichever X window has the focus at that moment (none while the
    # question's window has the keyboard, or the game once it has it back).
    consent.wait_asked(2)
    consent.deny()
    box = wait_until(lambda: boxes(session, velmora), 30, "velmora to tell the player")
    # Another Enter in the game while velmora's box is up: velmora types
    # nothing, so the player is not asked again, nor told twice.
    session.focus(game.window)
    session.key("Return")
    velmora.tool.wait_ticks(count=WAKES_PAST_THE_TELLING, timeout=60)
    assert len(consent.asked()) == 2, consent.asked()
    assert boxes(session, velmora) == box, "velmora's boxes: %s, first %s" % (
        boxes(session, velmora), box)
    assert session.stderr_of(VELMORA).count("velmora:") == 1, session.stderr_of(VELMORA)
    got = game.settled()
    assert re.fullmatch("gg\n(%s)?\n" % MARKUP, got), shown(got)
    session.focus(notes.window)
    assert notes.settled() == "", shown(notes.received())


def close_the_box(session, velmora):
    """The player reads velmora's box and closes it with the keyboard."""
    (box,) = wait_until(lambda: boxes(session, velmora), 30, "velmora to tell the player")
    session.focus(box)
    session.key("Return")
    wait_until(lambda: not boxes(session, velmora), 10, "velmora's box to close")


def refused_again_after_the_box_one_markup_at_most_is_held(session):
    """Refused at start and at the first markup; the player closes
    velmora's box and goes on in the game: the next Enter's markup asks
    again, and that question is refused too. The Enters that follow while
    that markup is still out type nothing (the desktop would hold each one,
    ask again for it, and on GNOME type it into whichever X window has the
    focus when refused): the player is told again, and nothing velmora
    typed arrives anywhere but in the game."""
    (notes, game), consent, velmora = answered_at_start(session, "deny", ["Notes", "Starbound"])
    velmora.tool.wait_ticks()
    session.key("Return")
    consent.wait_asked(2)
    consent.deny()
    close_the_box(session, velmora)
    session.focus(game.window)
    velmora.tool.wait_ticks()
    session.key("Return")
    consent.wait_asked(3)
    consent.deny()
    session.focus(game.window)
    velmora.tool.wait_ticks()
    session.key("Return")
    session.key("Return")
    velmora.tool.wait_ticks(count=WAKES_PAST_THE_TELLING, timeout=60)
    assert len(consent.asked()) == 3, consent.asked()
    close_the_box(session, velmora)
    assert session.stderr_of(VELMORA).count("velmora:") == 2, session.stderr_of(VELMORA)
    session.focus(game.window)
    got = game.settled()
    assert re.fullmatch("\n(%s)?\n(%s)?\n\n" % (MARKUP, MARKUP), got), shown(got)
    session.focus(notes.window)
    assert notes.settled() == "", shown(notes.received())


def refused_on_the_xtest_keyboard_the_player_is_told(session):
    """velmora's first XTEST input asks and is refused. The Enter that
    follows comes from a second master keyboard's XTEST slave, which
    XWayland takes as its own keys (made after its start, it is not handed
    to the compositor), and is gone when velmora reads it: velmora types on
    XTEST's own keyboard, whose keys go through the compositor too and ask
    again. That question refused too, the player is told, as for a markup
    typed on the player's own keyboard."""
    (game,), consent, velmora = answered_at_start(session, "deny", ["Starbound"])
    session.run(["xinput", "create-master", "Spare"])
    wait_until(lambda: "Spare XTEST keyboard" in keyboards(session), 10, "the Spare keyboard")
    session.run([DEVICE_KEYS, "focus", "Spare keyboard", str(game.window)])
    velmora.tool.wait_ticks()
    removed_while_stopped(session, velmora, game)
    consent.wait_asked(2)
    consent.deny()
    wait_until(lambda: boxes(session, velmora), 30, "velmora to tell the player")
    assert session.stderr_of(VELMORA).count("velmora:") == 1, session.stderr_of(VELMORA)
