"""The Linux window's input method probe against stand-ins on a private
D-Bus session bus: what it tells the typing for each input method, fcitx5
asked before IBus (fcitx5 also owns IBus's name), no input method started by
asking (the bus could start either), and without a bus, an input method or
an answer, the markup typed as it is; and the window's Enter never waiting
on the bus."""

import os
import re
import signal
import subprocess
import sys

import psutil
import pytest

from ime_session import x11_session
from road_scenarios import MARKUP, enter_until_markup
from tool_process import ToolProcess
from x11_session import Game, Velmora, shown, wait_until

PROBE = os.path.join(x11_session.BUILD, "tests", "x11helpers", "input_method_probe")
FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_input_methods.py")

AS_IT_IS = "before= after= unicode=0"
FCITX5_OFF_AND_ON = "before=ff36 after=ff34 unicode=0"
UNICODE_KEYSYMS = "before= after= unicode=1"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{folder}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@pytest.fixture
def bus(tmp_path):
    """A session bus that would start fcitx5 or IBus on demand: starting
    either leaves a mark."""
    services = tmp_path / "services"
    services.mkdir()
    marks = tmp_path / "started"
    for name in ("org.fcitx.Fcitx5", "org.freedesktop.IBus"):
        (services / (name + ".service")).write_text(
            "[D-BUS Service]\nName=%s\nExec=/bin/sh -c 'echo %s >> %s'\n" % (name, name, marks))
    config = tmp_path / "bus.conf"
    config.write_text(BUS_CONFIG.format(folder=tmp_path))
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=%s" % config, "--nofork",
                               "--nopidfile", "--print-address=1"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=daemon.stdout.readline().decode().strip())
    yield env, marks, daemon
    daemon.send_signal(signal.SIGCONT)  # a test may have stopped it
    x11_session.end_process(daemon)


def probe(env):
    return subprocess.run([PROBE], env=env, capture_output=True, text=True, timeout=30,
                          check=True).stdout.strip()


# (the stand-ins on the bus, what the probe tells the typing)
CASES = [
    pytest.param([], AS_IT_IS, id="none"),
    pytest.param(["--fcitx5", "2"], FCITX5_OFF_AND_ON, id="fcitx5-on"),
    pytest.param(["--fcitx5", "1"], AS_IT_IS, id="fcitx5-off"),
    # fcitx5 answers for IBus's clients too: it is what counts.
    pytest.param(["--fcitx5", "2", "--ibus"], FCITX5_OFF_AND_ON, id="fcitx5-on-with-ibus-name"),
    pytest.param(["--fcitx5", "1", "--ibus"], AS_IT_IS, id="fcitx5-off-with-ibus-name"),
    pytest.param(["--ibus"], UNICODE_KEYSYMS, id="ibus"),
    # An input method that never answers holds nothing up for long.
    pytest.param(["--fcitx5-silent"], AS_IT_IS, id="fcitx5-never-answers"),
]


@pytest.mark.parametrize("fakes, told", CASES)
def test_what_the_probe_tells_the_typing(bus, fakes, told):
    env, marks, _ = bus
    stand_ins = subprocess.Popen([sys.executable, FAKES] + fakes, env=env,
                                 stdout=subprocess.PIPE, text=True)
    try:
        assert stand_ins.stdout.readline().strip() == "ready"
        assert probe(env) == told
    finally:
        x11_session.end_process(stand_ins)
    assert not marks.exists(), "the probe started " + marks.read_text()


def test_without_a_session_bus_none_is_started_for_the_asking():
    """libdbus would launch a bus of its own for the X display."""
    session = x11_session.Session()
    try:
        env = dict(session.env)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        assert probe(env) == AS_IT_IS
        launched = [p.info["name"] for p in psutil.process_iter(["name", "environ"])
                    if p.info["name"] in ("dbus-launch", "dbus-daemon") and
                    (p.info["environ"] or {}).get("DISPLAY") == env["DISPLAY"]]
        assert launched == []
    finally:
        session.stop()


def test_a_hung_bus_holds_no_enter_back(bus):
    """The whole session bus stops answering while the player chats, with
    fcitx5 on: each Enter still gets its markup at once, typed as last
    heard, and the window goes on answering."""
    env, _, daemon = bus
    stand_ins = subprocess.Popen([sys.executable, FAKES, "--fcitx5", "2", "--ibus"], env=env,
                                 stdout=subprocess.PIPE, text=True)
    session = x11_session.Session()
    try:
        assert stand_ins.stdout.readline().strip() == "ready"
        session.env["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        game.bring_to_front()

        enter_until_markup(session, game)

        daemon.send_signal(signal.SIGSTOP)
        stopped = len(game.received())
        markup = r"\n" + MARKUP
        for round in range(1, 4):
            session.key("Return")
            # Far less than a blocking call's deadline on the bus (25 s).
            try:
                wait_until(lambda: re.fullmatch(markup * round, game.received()[stopped:]), 10,
                           "a markup after each Enter")
            except AssertionError:
                raise AssertionError("Enter %d: the game received %s"
                                     % (round, shown(game.received()[stopped:])))
        assert re.fullmatch(markup * 3, game.settled()[stopped:]), shown(game.received())
        assert velmora.running()
    finally:
        daemon.send_signal(signal.SIGCONT)
        session.stop()
        x11_session.end_process(stand_ins)


def test_fcitx5_is_asked_after_the_players_keys_only(bus, tmp_path):
    """fcitx5 tells no one of its mode, so the window asks it after each of
    the player's keys in the game; never after Velmora's own keys, which
    come back as key releases of the player's keyboard too. One Enter and
    one letter: one question each, the markup's keys none."""
    env, _, _ = bus
    questions = tmp_path / "questions"
    questions.touch()
    stand_ins = subprocess.Popen([sys.executable, FAKES, "--fcitx5", "2", "--questions",
                                  str(questions)], env=env, stdout=subprocess.PIPE, text=True)
    session = x11_session.Session()
    try:
        assert stand_ins.stdout.readline().strip() == "ready"
        session.env["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        velmora = Velmora(session)
        tool = ToolProcess(velmora.process.pid)
        game = Game(session, "Starbound")
        game.bring_to_front()
        enter_until_markup(session, game)

        def asked():
            return len(questions.read_text().splitlines())

        tool.wait_caught_up()
        before, start = asked(), len(game.received())
        session.key("Return")
        wait_until(lambda: re.search(MARKUP, game.received()[start:]), 10, "the markup")
        # Every key of the markup has come back and been read by the window.
        tool.wait_caught_up()
        session.key("a")
        # The letter's question comes after any the markup's keys made.
        wait_until(lambda: asked() >= before + 2, 10, "the Enter's and the letter's questions")
        tool.wait_caught_up()
        assert asked() - before == 2, "fcitx5 asked %d times for an Enter, a markup of %d " \
            "characters and a letter" % (asked() - before, len(game.settled()[start:]) - 2)
    finally:
        session.stop()
        x11_session.end_process(stand_ins)
