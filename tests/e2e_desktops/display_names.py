"""A desktop session's two display names, paired as a desktop pairs them:
the compositor's Wayland socket is wayland-N in XDG_RUNTIME_DIR and its
XWayland is :N (a desktop's first of each, wayland-0 and :0). X clients
that find the input method's bus by the display count on it: SDL2 looks
for IBus's address under the name IBus gives it, "unix-wayland-N", from
DISPLAY=:N and XDG_SESSION_TYPE=wayland, while IBus takes it from
WAYLAND_DISPLAY (a path there would make it another name still).

    compositor = paired_start(lambda socket: Compositor(..., socket))
    set_session_names(session.env, compositor.wayland_display)
"""

import os

import psutil

X_LOCK = "/tmp/.X%d-lock"
X_ABSTRACT_SOCKET = "@/tmp/.X11-unix/X%d"
TRIES = 5


def first_free_x_display():
    """The display number an XWayland started now takes, as KWin and mutter
    pick it: the first that no running X server holds by its lock file or
    its abstract socket (a stale lock file the compositor takes over)."""
    with open("/proc/net/unix") as f:
        taken = {line.split()[-1] for line in f}
    for number in range(100):
        if X_ABSTRACT_SOCKET % number in taken:
            continue
        try:
            with open(X_LOCK % number) as f:
                holder = int(f.read().strip())
        except FileNotFoundError:
            return number
        except ValueError:
            continue
        if not psutil.pid_exists(holder):
            return number
    raise RuntimeError("no free X display number below 100")


def paired_start(start):
    """start(socket) starts a compositor that names its Wayland socket
    `socket` and returns it (with new_display_var, its XWayland's DISPLAY,
    and stop()); it is given wayland-N for the number its XWayland is
    expected to take. One whose XWayland took another (an X server that
    started meanwhile took N) is stopped and started again."""
    for _ in range(TRIES):
        number = first_free_x_display()
        compositor = start("wayland-%d" % number)
        if compositor.new_display_var == ":%d" % number:
            return compositor
        taken = compositor.new_display_var
        compositor.stop()
    raise RuntimeError("XWayland took %s, not the display its Wayland socket is named after, "
                       "%d times" % (taken, TRIES))


def set_session_names(env, wayland_socket):
    """A session's programs find the compositor as in a desktop: its
    socket's name in WAYLAND_DISPLAY, its folder as XDG_RUNTIME_DIR."""
    env["WAYLAND_DISPLAY"] = os.path.basename(wayland_socket)
    env["XDG_RUNTIME_DIR"] = os.path.dirname(wayland_socket)
