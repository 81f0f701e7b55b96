"""The keyboard an Enter came from is gone by the time velmora types for it.

velmora types each markup on the keyboard the Enter came from. Here that is
a second master keyboard's XTEST slave ("Spare XTEST keyboard", made with
`xinput create-master`), which velmora has already typed on once. That
keyboard is then removed while the next Enter waits unread in velmora's
connection (velmora stopped), or once velmora has read that keyboard's map
for the markup and is about to send its keys (velmora held there by gdb).
Either way the markup must come whole on the XTEST keyboard, and the
following Enter from the ordinary keyboard must still give one. Whether
velmora still holds the gone keyboard when it comes to type, or finds it
gone as it reads the Enter, takes a different way through the program:
both are tried."""

import os
import re
import signal
import subprocess

import pytest

from road_scenarios import MARKUP
from x11_session import BUILD, VELMORA, Game, Session, Velmora, enter_until_markup, shown, wait_until

DEVICE_KEYS = os.path.join(BUILD, "tests", "x11helpers", "device_keys")
MARKER = "\x1b"  # a key no modifier velmora holds while typing can change
ONE_ENTER = re.compile("\n%s" % MARKUP)


def keyboards(session):
    return session.run(["xinput", "list", "--name-only"]).splitlines()


def settled_since(game, before):
    """What the game has received from position `before` of its record on,
    less the markers, once all has landed."""
    game.settled(MARKER)
    return game.received()[before:].replace(MARKER, "")


def process_state(pid):
    """The state letter of /proc/PID/stat: "T" once a SIGSTOP has taken."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def removed_while_stopped(session, velmora, game):
    """The Enter on the Spare keyboard, which is removed before velmora
    reads the Enter."""
    enters = game.received().count("\n")
    pid = velmora.process.pid
    os.kill(pid, signal.SIGSTOP)
    try:
        wait_until(lambda: process_state(pid) == "T", 10, "velmora to stop")
        session.run([DEVICE_KEYS, "key", "Spare XTEST keyboard", "Return"])
        wait_until(lambda: game.received().count("\n") == enters + 1, 10,
                   "the Enter in the game")
        remove_spare(session)
    finally:
        os.kill(pid, signal.SIGCONT)


def removed_as_velmora_sends(session, velmora, game):
    """The Enter on the Spare keyboard, which is removed once velmora has
    read its map for the markup, as it comes to send the keys: gdb holds
    velmora at the start of KeyboardDevice::Type, removes the keyboard and
    lets velmora go on."""
    armed = os.path.join(session.tmp, "gdb-armed")
    gdb = session.start(
        ["gdb", "-q", "-batch", "-p", str(velmora.process.pid),
         "-ex", "break velmora::KeyboardDevice::Type",
         "-ex", "shell touch %s" % armed,
         "-ex", "continue",
         "-ex", "shell xinput remove-master 'Spare keyboard'",
         "-ex", "detach"], stdout=subprocess.DEVNULL)
    wait_until(lambda: os.path.exists(armed) or gdb.poll() is not None, 60, "gdb to attach")
    session.run([DEVICE_KEYS, "key", "Spare XTEST keyboard", "Return"])
    assert gdb.wait(60) == 0, session.stderr_of("gdb")
    assert not any("Spare" in name for name in keyboards(session))


def remove_spare(session):
    session.run(["xinput", "remove-master", "Spare keyboard"])
    wait_until(lambda: not any("Spare" in name for name in keyboards(session)), 10,
               "the Spare keyboard to go")


@pytest.mark.parametrize("last_typed_on, removed", [
    ("Spare", removed_while_stopped),
    ("ordinary", removed_while_stopped),
    ("Spare", removed_as_velmora_sends),
], ids=["Spare, before the read", "ordinary, before the read", "Spare, at the send"])
def test_markup_comes_whole_when_the_enters_keyboard_is_gone_before_typing(last_typed_on, removed):
    """velmora holds the keyboard it last typed on: the Spare one, gone
    when velmora comes to read it or to send the keys on it; or the
    ordinary one, and the Enter names the Spare one, already gone when
    velmora reads it."""
    session = Session()
    try:
        velmora = Velmora(session)
        game = Game(session, "Starbound")
        game.bring_to_front()
        enter_until_markup(session, game)

        session.run(["xinput", "create-master", "Spare"])
        wait_until(lambda: "Spare XTEST keyboard" in keyboards(session), 10, "the Spare keyboard")
        session.run([DEVICE_KEYS, "focus", "Spare keyboard", str(game.window)])

        # An Enter on the Spare keyboard: velmora types on it. Waited for
        # without a marker, which would come from the ordinary keyboard.
        game.settled(MARKER)
        before = len(game.received())
        session.run([DEVICE_KEYS, "key", "Spare XTEST keyboard", "Return"])
        wait_until(lambda: ONE_ENTER.fullmatch(game.received()[before:]), 10,
                   "the markup typed on the Spare keyboard")
        velmora.tool.wait_caught_up()
        if last_typed_on == "ordinary":
            game.settled(MARKER)

        before = len(game.received())
        removed(session, velmora, game)
        got = settled_since(game, before)
        assert ONE_ENTER.fullmatch(got), (
            "typed after the Enter's keyboard went: %s; velmora's stderr: %s"
            % (shown(got), session.stderr_of(VELMORA)))

        before = len(game.received())
        session.key("Return")
        got = settled_since(game, before)
        assert ONE_ENTER.fullmatch(got), "the ordinary keyboard's next Enter: %s" % shown(got)
        assert "was not typed" not in session.stderr_of(VELMORA)
        assert velmora.close() == 0
    finally:
        session.stop()
