"""Starting and ending the tool: one copy at a time, and a close that leaves
no hook and no timer behind while the process is still there to hold them."""

import re

import psutil
import pytest

from expected_window import WINDOW_CLASS
from velmora_driver import markup_run_pattern

GAME_TITLE = "Starbound"
WH_KEYBOARD_LL = 13
TIMER_IDS = (1, 2)

# Wine prints these calls with WINEDEBUG=+relay, each as "Call" and "Ret"
# lines, and every message a window procedure gets as "Call window proc".
RELAYED = ("user32.SetWindowsHookExW", "user32.UnhookWindowsHookEx", "user32.DestroyWindow",
           "user32.KillTimer")
_CALL = re.compile(r"^[0-9a-f]+:Call (user32\.\w+)\(([^)]*)\)")
_RET = re.compile(r"^[0-9a-f]+:Ret  (user32\.\w+)\(\) retval=([0-9a-f]+)")
_WNDPROC = re.compile(r"^[0-9a-f]+:Call window proc \w+ \(hwnd=([0-9A-Fa-f]+),msg=(\w+),")


def relay_events(trace):
    """The trace as ("call", name, [args]), ("ret", name, value) and
    ("message", hwnd, name) tuples, in order."""
    events = []
    for line in trace.splitlines():
        if m := _CALL.match(line):
            events.append(("call", m[1], [int(a, 16) for a in m[2].split(",") if a]))
        elif m := _RET.match(line):
            events.append(("ret", m[1], int(m[2], 16)))
        elif m := _WNDPROC.match(line):
            events.append(("message", int(m[1], 16), m[2]))
    return events


def returned(events, at, name):
    """The value returned by the call `name` that starts at events[at]."""
    depth = 0
    for event in events[at + 1:]:
        if event[:2] == ("call", name):
            depth += 1
        elif event[:2] == ("ret", name):
            if depth == 0:
                return event[2]
            depth -= 1
    return None


def close_path_faults(events, hwnd):
    """What the trace shows going wrong when the window `hwnd` was closed
    while its keyboard hook was installed; empty when all went right."""
    def first(predicate, start=0):
        return next((i for i in range(start, len(events)) if predicate(events[i])), None)

    closed = first(lambda e: e == ("message", hwnd, "WM_CLOSE"))
    if closed is None:
        return ["the window never got WM_CLOSE"]
    installs = [(i, returned(events, i, e[1])) for i, e in enumerate(events[:closed])
                if e[:2] == ("call", "user32.SetWindowsHookExW") and e[2][0] == WH_KEYBOARD_LL]
    if not installs or not installs[-1][1]:
        return ["no keyboard hook was installed before the close"]
    hook = installs[-1][1]
    gone = first(lambda e: e == ("message", hwnd, "WM_NCDESTROY"), closed)
    end = gone if gone is not None else len(events)
    removed = first(lambda e: e[:2] == ("call", "user32.UnhookWindowsHookEx")
                    and e[2] == [hook], closed)
    faults = []
    if removed is None or removed > end:
        faults.append("hook %#x was not removed before the window was destroyed" % hook)
    elif returned(events, removed, "user32.UnhookWindowsHookEx") != 1:
        faults.append("UnhookWindowsHookEx(%#x) failed" % hook)
    else:
        for timer in TIMER_IDS:
            if first(lambda e: e == ("call", "user32.KillTimer", [hwnd, timer]),
                     closed) not in range(closed, removed):
                faults.append("timer %d was still on when the hook was removed" % timer)
        if first(lambda e: e[:2] == ("call", "user32.SetWindowsHookExW"), removed) is not None:
            faults.append("a hook was installed again after the close removed it")
    if gone is None:
        faults.append("the window was never destroyed")
    return faults


def test_a_second_start_brings_the_first_to_the_front_and_leaves(wine, fresh_velmora,
                                                                  start_game, road):
    first = fresh_velmora()
    game = start_game(GAME_TITLE)
    road.front(GAME_TITLE)

    second = wine.start_velmora()
    assert wait_exit(second, "it started as a second copy") == 0
    running = wine.program_processes("Velmora.exe")
    assert [p.pid for p in running] == [first.proc.pid], \
        "Velmora processes: %s" % [(p.pid, p.cmdline()) for p in running]
    assert len(wine.windows(cls=WINDOW_CLASS)) == 1
    wine.wait_until(lambda: wine.foreground().get("hwnd") == first.hwnd, 10,
                    what="the running copy's window to come to the front")

    road.front(GAME_TITLE, game)
    wine.key(*["Return"] * 10)
    log = road.log(game)
    assert re.match(markup_run_pattern(10), log), repr(log)


@pytest.fixture
def traced(wine):
    """The environment that makes a Velmora print the relayed calls."""
    wine.reg_add("HKCU\\Software\\Wine\\Debug", "RelayInclude", ";".join(RELAYED))
    return {"WINEDEBUG": "+relay"}


def wait_exit(proc, after, timeout=15):
    try:
        return proc.wait(timeout)
    except psutil.TimeoutExpired:
        pytest.fail("Velmora.exe still runs %d s after %s" % (timeout, after))


def type_markup_then_close(wine, velmora, game, road, close):
    road.front(GAME_TITLE, game)
    wine.key("Return")
    before = road.log(game)
    assert re.match(markup_run_pattern(1), before), repr(before)

    close()
    assert wait_exit(velmora.proc, "its window was closed") == 0
    assert not wine.probe("exists", WINDOW_CLASS)["exists"]

    road.front(GAME_TITLE)
    wine.key("Return", "KP_Enter", "alt+Return", "Return")
    assert road.log(game) == before + "=\r\r\r"


def test_closing_while_the_game_is_in_front_removes_the_hook_before_the_window_goes(
        wine, fresh_velmora, traced, start_game, road):
    # WM_CLOSE arrives while the game is in front, that is while the hook is
    # installed. The trace shows what the process did while it still lived;
    # typing after the exit alone would prove nothing, as the exit removes a
    # process's hooks anyway.
    velmora = fresh_velmora(env=traced)
    game = start_game(GAME_TITLE)
    type_markup_then_close(wine, velmora, game, road, velmora.post_close)
    events = relay_events(wine.log_of(velmora.proc))
    assert any(e[0] == "message" for e in events), "Wine printed no relay trace"
    assert close_path_faults(events, velmora.hwnd) == []
