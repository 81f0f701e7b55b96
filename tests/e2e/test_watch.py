"""The game-window watch under Wine: what is in front is the system's
answer, asked at each tick, and the tool listens to the whole desktop's
keys only while the game is in front (an Enter released as another window
comes to the front is a scenario of test_road_scenarios.py)."""

import re

from velmora_driver import markup_run_pattern

GAME_TITLE = "Starbound - watch"
WM_ACTIVATEAPP = 0x001C
RIDEV_INPUTSINK = 0x100
RIDEV_REMOVE = 0x1
# Wine's trace of each raw input registration (WINEDEBUG=trace+rawinput).
_REGISTRATION = re.compile(r"device \d+: page 0x1, usage 0x6, flags (0x[0-9a-f]+|0)")


def test_a_stray_activation_message_does_not_hide_the_game(wine, fresh_velmora, start_game, road):
    # Any program may send Velmora's window a message saying it is active;
    # the watch asks the system which window is in front.
    velmora = fresh_velmora()
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE, game)
    answer = wine.probe("send", "hwnd:%d" % velmora.hwnd, WM_ACTIVATEAPP, 1, 0)
    assert answer.get("sent"), answer
    velmora.wait_ticks(3)
    wine.key("Return", "Return")
    log = road.log(game)
    assert re.match(markup_run_pattern(2), log), repr(log)


def test_keys_come_as_raw_input_only_while_the_hook_is_in(wine, fresh_velmora, start_game,
                                                          road):
    # The raw input is the system's second view of the keyboard, against
    # which a hook the system dropped shows up; asked for without the hook,
    # every key typed in any program would wake Velmora.
    # The game first, so that it has never been in front while Velmora ran.
    notes = start_game("Notes")
    game = start_game(GAME_TITLE)
    velmora = fresh_velmora(env={"WINEDEBUG": "-all,trace+rawinput"})

    def registrations():
        return [int(flags, 16) for flags in _REGISTRATION.findall(wine.log_of(velmora.proc))]

    road.front("Notes")
    wine.type_keys("memo")
    velmora.wait_ticks(3)
    assert registrations() == [], "raw input asked for with no game in front"
    for front, expected in ((GAME_TITLE, [RIDEV_INPUTSINK]),
                            ("Notes", [RIDEV_INPUTSINK, RIDEV_REMOVE]),
                            (GAME_TITLE, [RIDEV_INPUTSINK, RIDEV_REMOVE, RIDEV_INPUTSINK])):
        road.front(front, game if front == GAME_TITLE else None)
        wine.wait_until(lambda: registrations() == expected, 10,
                        what="raw input registrations %s (have %s)" % (expected, registrations()))
    assert road.log(game) == ""
    road.front("Notes")
    assert road.log(notes) == "memo"


def message_box(wine, what):
    return wine.wait_until(lambda: (lambda m: m if m.get("found") else None)(
        wine.probe("msgbox")), 20, what=what)


def test_a_hook_the_system_refuses_is_told_in_the_failure_message(wine, fresh_velmora,
                                                                   start_game, road):
    # The system refuses every keyboard hook (as some security software
    # does): the player reads the failure message, one box at a time, again
    # after each dismissal while the game is in front, and none elsewhere.
    velmora = fresh_velmora()
    answer = wine.probe("refuse-hooks", "hwnd:%d" % velmora.hwnd)
    assert answer.get("refused"), answer
    notes = start_game("Notes")
    game = start_game(GAME_TITLE)
    for _ in range(2):
        wine.focus(GAME_TITLE)
        box = message_box(wine, "the failure message")
        assert box["pid"] == velmora.window()["pid"]
        assert box["owner"] == velmora.hwnd
        assert box["title"] == "Velmora"
        assert box["texts"] == ["处理失败，请重新开启或重启电脑！"]
        assert [(b["id"], b["text"]) for b in box["buttons"]] == [(1, "OK")]
        assert wine.probe("msgbox-icon")["icon"] == "none"
        # The picker goes on behind the box; the watch does not, so no
        # second box stacks up.
        velmora.wait_ticks(3)
        assert wine.probe("msgbox")["count"] == 1
        assert wine.probe("msgbox-press-ok")["pressed"]
        wine.wait_until(lambda: not wine.probe("msgbox")["found"], 10,
                        what="the failure message to close")

    # When a box closes, Wine may give the game the front again, and a tick
    # before Notes comes to the front rightly tells once more. That box can
    # show a moment after Notes is in front: two picks later it is up.
    for _ in range(3):
        wine.focus("Notes")
        velmora.wait_ticks()
        if not wine.probe("msgbox")["found"]:
            break
        wine.probe("msgbox-press-ok")
        wine.wait_until(lambda: not wine.probe("msgbox")["found"], 10,
                        what="the failure message to close")
    wine.focus("Notes")
    velmora.wait_ticks(3)
    assert not wine.probe("msgbox")["found"], "a failure message with Notes in front"
    wine.key("Return")
    assert road.log(notes) == "\r"
    assert game.received() == ""
