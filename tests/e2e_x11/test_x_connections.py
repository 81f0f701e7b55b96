"""velmora's connections to the X server: Qt's, which draws the window, and
one of its own for the keys, the game's window, typing and the one-copy
selection. Counted from the sockets: those of velmora's process whose other
end is the X server's listening socket."""

import re
import subprocess

from x11_session import Game, Session, Velmora, enter_until_markup


def x_connections(pid, display):
    """How many of the process's sockets are connected to the X server of
    `display` (":N")."""
    server_socket = ".X11-unix/X%s" % display.lstrip(":").split(".")[0]
    lines = subprocess.run(["ss", "-xpn"], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    # ss -x: Netid State Recv-Q Send-Q Local-Address Port Peer-Address Port [Process]
    local_address = {}
    ours = []
    for line in lines[1:]:
        fields = line.split()
        if len(fields) < 8:
            continue
        address, inode, peer_inode = fields[4], fields[5], fields[7]
        local_address[inode] = address
        if re.search(r"pid=%d," % pid, line):
            ours.append(peer_inode)
    return sum(1 for peer in ours if local_address.get(peer, "").endswith(server_socket))


def test_velmora_holds_two_x_connections_while_it_types_and_after():
    session = Session()
    try:
        velmora = Velmora(session)
        pid = velmora.process.pid
        display = session.env["DISPLAY"]
        counts = [x_connections(pid, display)]
        game = Game(session, "Starbound")
        game.bring_to_front()
        enter_until_markup(session, game)  # the listener, the watch and the sender all at work
        counts.append(x_connections(pid, display))
        Game(session, "Notes").bring_to_front()
        counts.append(x_connections(pid, display))
        print("X connections: at start, typing into the game, with another window in front: %s"
              % counts)
        assert counts == [2, 2, 2]
        assert velmora.close() == 0
    finally:
        session.stop()
