#!/bin/sh
# mutter_launch.sh FOLDER ROOT SOCKET: a headless GNOME compositor (mutter)
# with Xwayland, started in a mount namespace of its own (run it under
# `unshare -m --propagation private`). ROOT is / for the machine's own
# mutter, or a Debian root (tests/e2e_desktops/current_desktops_root.sh)
# that mutter, Xwayland, D-Bus and the portal then come from. SOCKET is the
# name of mutter's Wayland socket (wayland-N) in FOLDER/run.
#
# FOLDER, under /tmp (shared with the root), holds what the session's
# programs meet at: run/ (XDG_RUNTIME_DIR: the Wayland socket, Xwayland's
# cookie), home/, system_bus (the bus the locale1 stand-in serves mutter's
# layout on, already running), and what this script writes:
#   session_bus   the session bus's address, once the bus runs
#   xwayland-args Xwayland's command line, once mutter has started it
#   display       "DISPLAY XAUTHORITY WAYLAND_DISPLAY" once Xwayland answers
#
# Xwayland's start is held until FOLDER/xwayland-go exists: a GNOME session
# on a machine has its keyboard before Xwayland starts, and Xwayland treats
# a keyboard it finds at its start differently from one that comes later
# (an Xwayland built with libei gives only the devices it finds at start
# its XTEST rule), while headless mutter makes its seat keyboard only at the
# first key injected into it. The test sends that key, sees the keyboard on
# the Wayland seat, then lets Xwayland go.
set -eu
folder=$1
root=$2
socket=$3

if [ "$root" != / ]; then
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --bind /tmp "$root/tmp"
fi
# mutter insists on a /tmp/.X11-unix open to all (as systemd's tmpfiles
# makes it); a private one also keeps its socket files out of the
# machine's, while X clients still reach Xwayland by its abstract socket.
mkdir -p "$root/tmp/.X11-unix"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp/.X11-unix"

# Xwayland held: mutter starts /usr/bin/Xwayland, which here is a wrapper
# that waits for the go file and then runs the real one.
real=$folder/Xwayland.real
: > "$real"
mount --bind "$root/usr/bin/Xwayland" "$root$real"
cat > "$folder/Xwayland" <<EOF
#!/bin/sh
tries=0
while [ ! -e $folder/xwayland-go ] && [ \$tries -lt 1200 ]; do
  sleep 0.05
  tries=\$((tries + 1))
done
echo "\$@" > $folder/xwayland-args
exec $real "\$@"
EOF
chmod 755 "$folder/Xwayland"
mount --bind "$folder/Xwayland" "$root/usr/bin/Xwayland"

# What mutter runs once Xwayland answers: the session's environment handed
# to D-Bus activation (as gnome-session does, so the portal reaches the
# display), then the display named for the test.
cat > "$folder/session-started" <<EOF
#!/bin/sh
dbus-update-activation-environment DISPLAY XAUTHORITY WAYLAND_DISPLAY \
  XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR
echo "\$DISPLAY \$XAUTHORITY \$WAYLAND_DISPLAY" > $folder/display.tmp
mv $folder/display.tmp $folder/display
exec sleep infinity
EOF
chmod 755 "$folder/session-started"

exec chroot "$root" env -i \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME="$folder/home" XDG_RUNTIME_DIR="$folder/run" LANG=C.UTF-8 \
  XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland LIBGL_ALWAYS_SOFTWARE=1 \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$folder/system_bus" \
  dbus-run-session -- sh -c "echo \"\$DBUS_SESSION_BUS_ADDRESS\" > $folder/session_bus.tmp && \
    mv $folder/session_bus.tmp $folder/session_bus && \
    exec mutter --headless --wayland --wayland-display $socket --virtual-monitor 1280x800 \
      -- $folder/session-started"
