"""The chat road's scenarios, one table for every platform's end-to-end
suite, run against a small driver per platform. Each suite's test module
imports test_road_scenario and SCENARIOS from here, and its conftest gives
the fixture `driver` (Velmora started beside its session):

    driver.platform           "wine", "x11", "x11-xterm" (xterm as the
                              game), "wayland" or "desktop" (each desktop
                              session of tests/e2e_desktops)
    driver.markup_right_after_enter  whether a markup always comes before
                              any key pressed after its Enter
    driver.newline            what a game receives for Enter ("\\r" or "\\n")
    driver.start_game(title)  a game stand-in titled so; game.received() is
                              what it got, less the driver's own markers
    driver.start_game(title, grab=True)  on X: the SDL2 stand-in, holding
                              SDL's keyboard grab while it has the focus
    driver.sdl_game_fronted   whether the session brings that one to the front
    driver.keyboard_grabbed() whether a client holds a grab of the keyboard
    driver.front(game)        that window in front, and the tool's watch has
                              looked at it since (an observed tick)
    driver.front_velmora()    the tool's own window in front, likewise
    driver.switch_and_press(game, keysym)  that window in front and the key
                              pressed right after, within one watch tick
    driver.key(*keysyms), driver.type(text), driver.key_down(keysym),
    driver.key_up(keysym)     real key events, as a keyboard makes them
    driver.wait_tick()        returns once the tool's timers have ticked
    driver.settled_tool()     returns once the tool has handled every key
                              typed so far (with no game in front)
    driver.settled(game)      game.received() once every key typed so far
                              and all the tool did for it has arrived (a
                              marker typed after them and waited for)
    driver.set_all(checked)   全选 or 全不选 clicked, and taken
    driver.select_only(index) only box `index` checked, and taken
    driver.close_velmora()    the window closed as its close box does; True
                              once the program has ended cleanly
"""

import re

import pytest

from expected_window import COLOUR_NAMES
from waiting import WaitTimeout, wait_until, wait_until_or_none

MARKUP = r"\^(?:%s);" % "|".join(COLOUR_NAMES)


def markup_names(text):
    return re.findall(r"\^([a-z]+);", text)


def enter_until_markup(keyboard, game, key="Return", timeout=30.0):
    """Presses Enter (keyboard.key) in the game until a markup follows one:
    the tool's watch has seen the game and types. Returns what the game has
    received by then."""
    start = len(game.received())

    def markup_arrived():
        keyboard.key(key)
        return wait_until_or_none(lambda: re.search(MARKUP, game.received()[start:]), 0.5)
    try:
        wait_until(markup_arrived, timeout, "an Enter in %r to give a markup" % game.title,
                   interval=0)
    except WaitTimeout as e:
        raise WaitTimeout("%s; it got %r" % (e, game.received()[start:][-200:])) from None
    return game.received()


def ready(driver, title="Starbound"):
    """A game in front that the tool types into, and the length of what it
    has received so far (tests compare only what comes after)."""
    game = driver.start_game(title)
    driver.front(game)
    enter_until_markup(driver, game)
    return game, len(driver.settled(game))


def assert_one_markup_per_enter(driver, got, enters):
    """`got` is `enters` Enters, each followed by one markup. Under Wine the
    markup is typed inside the Enter's own hook call, so it comes right
    after its Enter. On X11 the tool types once it has read the release,
    so Enters pressed faster than that (a busy machine) may come first:
    there each markup comes after its own Enter, none is lost or added."""
    newline = re.escape(driver.newline)
    if driver.markup_right_after_enter:
        assert re.fullmatch("(?:%s%s){%d}" % (newline, MARKUP, enters), got), repr(got)
        return
    assert re.sub(MARKUP, "", got) == driver.newline * enters, repr(got)
    ahead = 0
    for token in re.findall("%s|%s" % (newline, MARKUP), got):
        ahead += 1 if token == driver.newline else -1
        assert ahead >= 0, "a markup came before its Enter: %r" % got
    assert ahead == 0, repr(got)


def lines_with_markups(driver, lines):
    """A pattern: each line, Enter and one markup, in order."""
    return "".join(re.escape(line) + re.escape(driver.newline) + MARKUP for line in lines)


# -- the scenarios ------------------------------------------------------------------

def enters_in_a_row_each_give_one_markup_of_several_colours(driver):
    game, start = ready(driver)
    driver.key(*["Return"] * 50)
    got = driver.settled(game)[start:]
    assert_one_markup_per_enter(driver, got, 50)
    # The colour is drawn afresh at each tick of the picker: Enters with a
    # tick between them (a burst can come between two ticks) differ.
    start += len(got)
    for _ in range(8):
        driver.wait_tick()
        driver.key("Return")
    got = driver.settled(game)[start:]
    assert_one_markup_per_enter(driver, got, 8)
    assert len(set(markup_names(got))) > 1, "every Enter got the same colour: %r" % got


def keypad_enter_gives_a_markup_too(driver):
    game, start = ready(driver)
    driver.type("hi")
    driver.key("KP_Enter")
    got = driver.settled(game)[start:]
    assert re.fullmatch(lines_with_markups(driver, ["hi"]), got), repr(got)
    if driver.platform in ("x11", "x11-xterm"):
        # Keys that end a line elsewhere are no Enter here: a tool or a
        # keyboard that sends them types no markup.
        start += len(got)
        driver.key("Linefeed", "ISO_Enter")
        got = driver.settled(game)[start:]
        assert not re.search(MARKUP, got), repr(got)


def chat_lines_each_get_one_markup_in_order(driver):
    game, start = ready(driver)
    lines = ["see you at the outpost", "gg wp", "", "ABC abc 0123456789 ,.;'[]",
             "the quick brown fox jumps over 13 lazy dogs", "Hello, World! (ok) ?/:-_+{}"]
    for line in lines:
        driver.type(line)
        driver.key("Return")
        # A person sees the line sent before typing the next one.
        wait_until(lambda: re.fullmatch(lines_with_markups(driver, lines[:lines.index(line) + 1]),
                                        game.received()[start:]), 20, "the markup of %r" % line)
    got = driver.settled(game)[start:]
    assert re.fullmatch(lines_with_markups(driver, lines), got), repr(got)
    # Nothing but markups was added: without them, exactly what was typed.
    assert re.sub(MARKUP, "", got) == "".join(line + driver.newline for line in lines)


def other_keys_arrive_as_typed_and_never_give_a_markup(driver):
    game, start = ready(driver)
    driver.type("Hello, World! 42 (ok) ?/:-_+[]{}")
    driver.key("Tab", "Escape", "Up", "Down", "Left", "Right", "F1", "F5", "Shift_L",
               "Control_R", "space")
    driver.type("x")
    got = driver.settled(game)[start:]
    assert "^" not in got and got.startswith("Hello, World! 42 (ok) ?/:-_+[]{}\t"), repr(got)
    assert got.endswith(" x"), repr(got)


def alt_held_through_enter_still_gives_plain_markup(driver):
    # Alt held while the markup is typed must not make shortcuts of it. What
    # Alt+Enter itself gives is the game's business (a terminal puts ESC
    # before it, a Windows edit control takes it as a system key).
    game, start = ready(driver)
    driver.type("x")
    driver.key_down("Alt_L")
    driver.key("Return")
    wait_until(lambda: ";" in game.received()[start:], 20, "the markup with Alt held")
    driver.key_up("Alt_L")
    driver.type("ok")
    driver.key("Return")
    got = driver.settled(game)[start:]
    enter = "(?:\x1b?%s)?" % re.escape(driver.newline)
    assert re.fullmatch("x" + enter + MARKUP + lines_with_markups(driver, ["ok"]), got), \
        repr(got)


def enter_held_down_types_nothing_until_its_release(driver):
    game, start = ready(driver)
    driver.key_down("Return")
    try:
        # The tool has seen the press (and any repeats) once the marker is in.
        held = driver.settled(game)[start:]
        assert "^" not in held, "a markup came while Enter was still down: %r" % held
    finally:
        driver.key_up("Return")
    got = driver.settled(game)[start:]
    # Any repeats of the held key came before its release; then one markup.
    assert re.fullmatch("(?:%s)*%s" % (re.escape(driver.newline), MARKUP), got[len(held):]), \
        repr(got)


# (name, the lock keys the player switches on, keys the player presses, and
# what they give with the locks on)
LOCKS = [
    ("caps_lock", ("Caps_Lock",), ("g", "g"), "GG"),
    ("num_lock", ("Num_Lock",), ("KP_End", "KP_Next"), "13"),
    ("caps_and_num_lock", ("Caps_Lock", "Num_Lock"), ("o", "KP_End"), "O1"),
]


def with_locks_on(name, locks, keys, gives):
    """A scenario: the player's locks on, each markup exactly as the palette
    spells it, and the locks still on after it (the player's keys give what
    they gave before)."""
    def scenario(driver):
        game, start = ready(driver)
        driver.key(*locks)
        try:
            for n in range(1, 4):
                driver.key(*keys)
                driver.key("Return")
                wait_until(lambda: len(re.findall(r"\^[^;]*;", game.received()[start:])) >= n, 20,
                           "markup %d in %r" % (n, game.received()[start:]))
            driver.key(*keys)
            got = driver.settled(game)[start:]
        finally:
            driver.key(*locks)
        assert re.fullmatch((re.escape(gives + driver.newline) + MARKUP) * 3 + re.escape(gives),
                            got), repr(got)
    scenario.__name__ = "with_%s_on_each_markup_as_spelled_and_the_lock_stays" % name
    return scenario


TITLES = [
    ("Starbound", True),
    ("Starbound - Chucklefish", True),
    ("My Starbound server \u2014 browser", True),
    ("starbound", False),
    ("STARBOUND", False),
    ("Star bound", False),
    ("Notes", False),
]


def only_titles_holding_starbound_get_markups(driver):
    wrong = {}
    for title, typed in TITLES:
        game = driver.start_game(title)
        driver.front(game)
        if typed:
            enter_until_markup(driver, game)
            continue
        driver.key("Return", "KP_Enter", "Return")
        got = driver.settled(game)
        if got != driver.newline * 3:
            wrong[title] = got
    assert wrong == {}


def switching_away_stops_it_and_switching_back_starts_it(driver):
    game, _ = ready(driver)
    notes = driver.start_game("Notes")
    for _ in range(2):
        driver.front(notes)
        before = len(driver.settled(notes))
        driver.type("memo")
        driver.key("Return", "KP_Enter")
        assert driver.settled(notes)[before:] == "memo" + driver.newline * 2
        driver.front(game)
        enter_until_markup(driver, game)


def an_enter_released_as_another_window_comes_to_the_front_types_nothing_there(driver):
    # The watch stops listening only at its next tick, which comes late on a
    # busy machine: the window in front at the release decides.
    game = driver.start_game("Starbound")
    chat = driver.start_game("Chat")
    for _ in range(6):
        driver.front(game)
        enter_until_markup(driver, game)
        driver.switch_and_press(chat, "Return")
        driver.front(chat)
        got = driver.settled(chat)
        assert "^" not in got, repr(got)
        # Wine now and then keeps its foreground a moment behind X's focus;
        # that Enter then went to the game, and the round proves nothing.
        if got.count(driver.newline) >= 3:
            return
    raise AssertionError("too few Enters reached Chat: %r" % got)


def the_tools_own_window_gets_nothing(driver):
    game, _ = ready(driver)
    driver.front_velmora()
    driver.key("Return", "KP_Enter", "Return")
    driver.settled_tool()
    # Back in the game: once its markup comes, the Enters before were handled.
    driver.front(game)
    start = len(driver.settled(game))
    enter_until_markup(driver, game)
    got = driver.settled(game)[start:]
    assert re.fullmatch("(?:%s)+%s" % (re.escape(driver.newline), MARKUP), got), repr(got)


def no_colour_checked_types_nothing_until_all_are_again(driver):
    game = driver.start_game("Starbound")
    driver.set_all(False)
    driver.front(game)
    driver.key("Return", "KP_Enter", "Return")
    assert driver.settled(game) == driver.newline * 3
    driver.set_all(True)
    driver.front(game)
    enter_until_markup(driver, game)


def only_pink_checked_types_pink_every_time(driver):
    driver.select_only(COLOUR_NAMES.index("pink"))
    game, start = ready(driver)
    driver.key(*["Return"] * 6 + ["KP_Enter"] * 2)
    got = driver.settled(game)[start:]
    assert_one_markup_per_enter(driver, got, 8)
    assert markup_names(got) == ["pink"] * 8, repr(got)


def a_box_of_each_column_alone_types_its_own_name(driver):
    game = driver.start_game("Starbound")
    for index in (0, 13):
        driver.select_only(index)
        driver.front(game)
        enter_until_markup(driver, game)
        start = len(driver.settled(game))
        driver.key("Return", "Return")
        got = driver.settled(game)[start:]
        assert_one_markup_per_enter(driver, got, 2)
        assert markup_names(got) == [COLOUR_NAMES[index]] * 2, repr(got)


def a_game_holding_a_keyboard_grab_gets_every_markup(driver):
    # A game that captures the keyboard (in fullscreen, or by a setting)
    # holds an X grab on its own window all the while it is in front.
    if not driver.sdl_game_fronted:
        pytest.skip("the SDL2 game stand-in is not brought to the front here")
    game = driver.start_game("Starbound", grab=True)
    driver.front(game)
    wait_until(driver.keyboard_grabbed, 20, "the game's keyboard grab")
    enter_until_markup(driver, game)
    start = len(driver.settled(game))
    lines = ["gg", "wp", "ok"]
    for n, line in enumerate(lines, 1):
        driver.type(line)
        driver.key("Return")
        wait_until(lambda: re.fullmatch(lines_with_markups(driver, lines[:n]),
                                        game.received()[start:]), 20, "the markup of %r" % line)
    got = driver.settled(game)[start:]
    assert re.fullmatch(lines_with_markups(driver, lines), got), repr(got)
    assert driver.keyboard_grabbed(), "the game let its grab go"


def after_the_window_closes_enter_types_nothing(driver):
    game, start = ready(driver)
    assert driver.close_velmora()
    driver.front(game)
    driver.key("Return", "KP_Enter")
    assert driver.settled(game)[start:] == driver.newline * 2


# The desktops' sessions (KDE Plasma, GNOME; each a compositor's own seat
# keyboard and XWayland) are "desktop".
ALL = ("wine", "x11", "wayland", "desktop")
# Where keys are typed into the game, also into a third-party X client as
# the game (xterm) on X11.
TYPING = ALL + ("x11-xterm",)
# Where the test clicks the tool's check boxes with the X pointer: in the
# Wayland session the pointer is the compositor's, and XTEST clicks on
# XWayland do not reach the window.
CLICKED = ("wine", "x11")
# Where the player's locks are switched by real keys of the session.
LOCKED = ("wine", "x11", "x11-xterm", "wayland", "desktop")
# Where a game can hold an X keyboard grab seen by Velmora's X server.
GRABBED = ("x11", "desktop")

# (scenario, the platforms it runs on)
SCENARIOS = [
    (enters_in_a_row_each_give_one_markup_of_several_colours, TYPING),
    (keypad_enter_gives_a_markup_too, TYPING),
    (chat_lines_each_get_one_markup_in_order, TYPING),
    (other_keys_arrive_as_typed_and_never_give_a_markup, TYPING),
    (alt_held_through_enter_still_gives_plain_markup, TYPING),
    (enter_held_down_types_nothing_until_its_release, TYPING),
    (only_titles_holding_starbound_get_markups, ALL),
    (switching_away_stops_it_and_switching_back_starts_it, ALL),
    (an_enter_released_as_another_window_comes_to_the_front_types_nothing_there, ALL),
    (the_tools_own_window_gets_nothing, ALL),
    (no_colour_checked_types_nothing_until_all_are_again, CLICKED),
    (only_pink_checked_types_pink_every_time, CLICKED),
    (a_box_of_each_column_alone_types_its_own_name, CLICKED),
    (after_the_window_closes_enter_types_nothing, ALL),
    (a_game_holding_a_keyboard_grab_gets_every_markup, GRABBED),
] + [(with_locks_on(*case), LOCKED) for case in LOCKS]


def test_road_scenario(platform, scenario, driver):
    scenario(driver)


def parametrize_scenarios(metafunc, *platforms):
    """Each suite's conftest calls this from pytest_generate_tests: every
    scenario of the table that runs on one of `platforms`, with the fixture
    `platform` naming the one it runs on."""
    if "scenario" in metafunc.fixturenames:
        metafunc.parametrize("platform, scenario", [
            pytest.param(platform, run, id=run.__name__ if len(platforms) == 1
                         else "%s-%s" % (platform, run.__name__))
            for platform in platforms for run, runs_on in SCENARIOS if platform in runs_on])


class RoadDriver:
    """What every platform's driver does alike: real keys through its
    session (press, type, key_down, key_up)."""

    def key(self, *keys):
        self.session.press(*keys)

    def type(self, text):
        self.session.type(text)

    def key_down(self, key):
        self.session.key_down(key)

    def key_up(self, key):
        self.session.key_up(key)


class MarkedGame:
    """A game stand-in as the scenarios see it: what it received, less the
    driver's marker characters."""

    def __init__(self, game, marker):
        self.game = game
        self.title = game.title
        self.marker = marker

    def received(self):
        return self.game.received().replace(self.marker, "")

    def markers(self):
        return self.game.received().count(self.marker)
