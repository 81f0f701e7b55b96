"""Fixtures of the end-to-end tests: one Wine session (virtual display and a
fresh prefix) per test run, and the stand-in games and Velmoras each test
starts, ended when it is over.

ctest runs one pytest per test module (see CMakeLists.txt); by hand:

    python3 -m pytest tests/e2e            # everything, one session
    python3 -m pytest tests/e2e/test_chat_road.py -k title
"""

import os
import sys

sys.dont_write_bytecode = True

import pytest  # noqa: E402

import wine_harness  # noqa: E402
from road_scenarios import parametrize_scenarios  # noqa: E402
from velmora_driver import Velmora, WineRoadDriver, bring_game_to_front, end_log  # noqa: E402


def output_dir():
    """Where tests leave screenshots and logs: under build/, never in the tree."""
    folder = os.environ.get("VELMORA_E2E_OUT") or os.path.join(
        wine_harness.REPO_ROOT, "build", "e2e-out")
    os.makedirs(folder, exist_ok=True)
    return folder


def check_keys_reach_a_program(session):
    """The harness's own precondition: keys typed on the virtual display reach
    a focused Wine program in order, and the stand-in game logs exactly what
    it received. Without this every road test would fail for the wrong reason."""
    game = session.start_game("key check")
    session.focus("key check")
    # The game hands the focus on to its edit control when Wine delivers its
    # activation, which on a busy machine comes a moment after the window
    # became the foreground window.
    window = {}

    def edit_has_focus():
        window.update(session.probe("window", "hwnd:%d" % game.hwnd))
        return (window.get("is_foreground"), window.get("focus_id"),
                (window.get("focus_class") or "").lower()) == \
            (True, wine_harness.StandinGame.EDIT_ID, "edit")
    try:
        wine_harness.wait_until(edit_has_focus, 20, what="the stand-in game's edit control "
                                "to have the focus")
    except TimeoutError:
        raise wine_harness.SessionError("the stand-in game's edit control lacks the focus: %r"
                                        % window) from None
    session.type_keys("ok")
    session.key("Return")
    session.wait_until(lambda: game.received() == "ok\r", 20,
                       what="the stand-in game to receive 'ok' and Enter (it has %r)"
                       % game.received())
    if game.close() != 0 or session.probe("exists", "hwnd:%d" % game.hwnd)["exists"]:
        raise wine_harness.SessionError("the stand-in game did not end cleanly")


@pytest.fixture(scope="session")
def wine():
    module = os.environ.get("VELMORA_E2E_NAME", "e2e")
    session = wine_harness.WineSession(
        keep_logs_in=os.path.join(output_dir(), module + "-wine-logs"))
    with session:
        check_keys_reach_a_program(session)
        yield session


@pytest.fixture
def start_game(wine):
    """start_game(title) starts a stand-in game for this test alone."""
    games = []

    def start(title):
        game = wine.start_game(title)
        games.append(game)
        return game
    yield start
    for game in games:
        if game.proc.poll() is None:
            try:
                game.close()
            except Exception:
                wine.stop(game.proc)


@pytest.fixture
def road(wine):
    """The keyboard road's helpers bound to the session."""
    class Road:
        @staticmethod
        def front(title, ready_game=None, velmora=None):
            bring_game_to_front(wine, title, ready_game, velmora=velmora)

        @staticmethod
        def log(game):
            return end_log(wine, game)
    return Road


@pytest.fixture(scope="module")
def velmora(wine):
    """One Velmora shared by a module's tests."""
    running = Velmora.start(wine)
    yield running
    wine.stop(running.proc)


@pytest.fixture
def fresh_velmora(wine):
    """start(env=None) starts a Velmora of this test's own."""
    started = []

    def start(env=None):
        running = Velmora.start(wine, env=env)
        started.append(running)
        return running
    yield start
    for running in started:
        wine.stop(running.proc)


@pytest.fixture
def driver(wine, fresh_velmora, start_game):
    """The road scenarios' driver, with a Velmora of the scenario's own."""
    return WineRoadDriver(wine, fresh_velmora(), start_game)


def pytest_generate_tests(metafunc):
    parametrize_scenarios(metafunc, "wine")


@pytest.hookimpl(trylast=True)
def pytest_collection_modifyitems(items):
    """Tests that share a Velmora started for one DPI run together, so each
    DPI starts one Velmora (pytest's own grouping splits tests parametrized
    for a single DPI from the ones run at every DPI)."""
    modules = {}
    items.sort(key=lambda item: (
        modules.setdefault(item.module.__name__, len(modules)),
        getattr(item, "callspec", None) and item.callspec.params.get("form", 0) or 0))
