"""Velmora started as a Wayland session starts programs: where its window
goes, one copy at a time, and what it says where it cannot work."""

import subprocess

import pytest

from expected_window import WINDOW_TITLE
from tool_process import ToolProcess
from wayland_session import WaylandSession
from x11_session import STANDIN_GAME, VELMORA, Game, Velmora, wait_until


def start_second_copy(session, extra_env=None):
    """Starts velmora again; returns its exit code (it must leave at once)."""
    return subprocess.run([VELMORA], env=dict(session.env, **(extra_env or {})),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=20).returncode


# What the session may say about the platform: nothing (Qt's own choice,
# the native Wayland one), or Wayland named outright.
PLATFORMS = [pytest.param({}, id="left-to-choose"),
             pytest.param({"QT_QPA_PLATFORM": "wayland"}, id="wayland-named")]


@pytest.mark.parametrize("platform", PLATFORMS)
def test_the_window_is_an_xwayland_window(session, platform):
    assert session.env["WAYLAND_DISPLAY"] and session.env["DISPLAY"]
    process = session.start([VELMORA], extra_env=platform)
    view = wait_until(lambda: process.poll() is not None or next(
        iter(session.views(name=WINDOW_TITLE)), None), 20, "velmora's window")
    assert view is not True, session.stderr_of(VELMORA)
    assert view["shell"] == "xwayland"
    assert session.windows_named("^%s$" % WINDOW_TITLE) == [view["window"]]


# What the compositor does when a window asks to come forward is its own
# policy: sway by default marks the window urgent (as GNOME says "is ready"),
# and focuses it when told to.
ACTIVATION_POLICIES = [
    pytest.param("urgent", lambda view: view["urgent"], id="sway-default-urgent"),
    pytest.param("focus", lambda view: view["focused"], id="focus"),
]


@pytest.mark.parametrize("policy, came_forward", ACTIVATION_POLICIES)
def test_one_copy_and_the_second_start_brings_the_first_forward(session, velmora, policy,
                                                                 came_forward):
    session.swaymsg("focus_on_window_activation " + policy)
    notes = Game(session, "Notes")
    # Also when the second start is told to make a native Wayland window.
    for env in ({}, {"QT_QPA_PLATFORM": "wayland"}):
        # Seen once, the window is plain again; then another has the keyboard.
        session.focus(velmora.window)
        notes.bring_to_front()
        wait_until(lambda: not session.views(name=WINDOW_TITLE)[0]["urgent"], 10,
                   "the window to be plain again")
        assert start_second_copy(session, env) == 0
        wait_until(lambda: came_forward(session.views(name=WINDOW_TITLE)[0]), 10,
                   "the running copy's window to come forward (%s)" % policy)
        if policy == "focus":
            assert session.active_window() == velmora.window
        assert [v["window"] for v in session.views(name=WINDOW_TITLE)] == [velmora.window]
        assert velmora.process.poll() is None


def test_a_native_wayland_game_is_out_of_reach(session, velmora):
    """Its keys never reach XWayland, and velmora types nothing anywhere:
    the game gets its Enters alone and the X display sees no key at all,
    from the player's keyboard or from XTEST's."""
    game = Game.__new__(Game)
    game.session = session
    game.title = "Starbound"
    game.path = session.tmp + "/native-game.txt"
    open(game.path, "wb").close()
    session.start([STANDIN_GAME, "Starbound", game.path], stdout=subprocess.DEVNULL,
                  extra_env={"QT_QPA_PLATFORM": "wayland"})
    view = wait_until(lambda: next(iter(session.views(name="Starbound")), None), 20,
                      "the native game's window")
    assert view["shell"] == "xdg_shell"
    session.focus_criteria('title="^Starbound$"')
    wait_until(lambda: (session.focused_view() or {}).get("name") == "Starbound", 10,
               "the native game to have the keyboard")
    x_display = session.watch_raw_events()
    velmora.tool.wait_ticks()
    session.key("Return", "KP_Enter", "Return")
    assert game.settled() == "\n\n\n"
    x_display.caught_up()
    assert x_display.count("RawKeyPress") == 0


def test_without_xwayland_it_says_so_in_a_box_through_the_compositor():
    session = WaylandSession(xwayland=False)
    try:
        assert "DISPLAY" not in session.env
        process = session.start([VELMORA])
        box = wait_until(lambda: process.poll() is not None or next(
            iter(session.views(name=WINDOW_TITLE)), None), 20, "the message box")
        assert box is not True, session.stderr_of(VELMORA)
        assert box["shell"] == "xdg_shell"
        assert "no X display" in session.stderr_of(VELMORA)
        # It waits for the player (idle in the box's loop), then leaves.
        ToolProcess(process.pid).wait_caught_up()
        assert process.poll() is None
        session.focus_criteria('title="^%s$"' % WINDOW_TITLE)
        # The compositor hands the box the keyboard a moment after the focus
        # request: Enter until the box has taken one.
        wait_until(lambda: session.key("Return") or process.poll() is not None, 20,
                   "the box to close on Enter", interval=0.5)
        assert process.wait(10) == 1
        assert session.stderr_of(VELMORA).count("no X display") == 1
    finally:
        session.stop()


def test_with_no_display_at_all_it_says_so_on_standard_error():
    result = subprocess.run([VELMORA], env={"PATH": "/usr/bin:/bin", "HOME": "/nonexistent"},
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    assert result.returncode == 1
    assert "no X display" in result.stderr


def test_the_consent_question_comes_at_start_and_changes_nothing(session):
    """Where XTEST input needs the player's consent (GNOME, KDE), its first
    use asks: velmora makes one XTEST input as it starts, a pointer move by
    nothing, so the question comes then and not on the first Enter; it
    types nothing, on any keyboard."""
    watch = session.watch_raw_events()
    pointer = session.device_id("Virtual core XTEST pointer")
    where = session.xdotool("getmouselocation").split()[:2]  # x:.. y:..
    velmora = Velmora(session)
    wait_until(lambda: watch.count("RawMotion", pointer) >= 1, 10, "the XTEST input at start")
    velmora.tool.wait_ticks()
    watch.caught_up()
    assert watch.count("RawMotion", pointer) == 1 + 2  # velmora's, and the marker's two
    assert watch.count("RawKeyPress") == 0
    assert session.xdotool("getmouselocation").split()[:2] == where
