#!/usr/bin/env bash
# current_desktops_root.sh [CACHE_DIR]: prints the folder of a Debian testing
# root that holds today's GNOME and KDE Plasma compositors (mutter, KWin) with
# the Xwayland they start, which is built with libei, and GNOME's portal.
# Made once with debootstrap and kept in CACHE_DIR (default
# /var/cache/velmora, outside any checkout), so later runs find it at once.
set -euo pipefail
cache=${1:-/var/cache/velmora}

packages=(
  xwayland kwin-wayland mutter
  xdg-desktop-portal xdg-desktop-portal-gnome
  # KWin's own prompt and dialogs are Qt Wayland clients.
  qt6-wayland
  dbus dbus-daemon dbus-user-session x11-xserver-utils xauth
  # Mesa's software renderer: no GPU here.
  libgl1-mesa-dri libegl-mesa0
  fonts-dejavu-core
)

mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
if [[ -z $mirror ]]; then
  mirror=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

# A root per package list, so a changed list makes a new one.
key=$(printf '%s\n' forky "${packages[@]}" | sha256sum | cut -c1-12)
root="$cache/desktops-root-forky-$key"
if [[ ! -e $root/.complete ]]; then
  mkdir -p "$cache"
  partial="$root.partial"
  rm -rf "$partial"
  log="$cache/desktops-root.log"
  # Packages' scripts need /proc; it is the host's for the while.
  trap 'umount "$partial/proc" 2>/dev/null || true' EXIT
  # Debian 12's debootstrap has no script for forky; sid's serves.
  { debootstrap --variant=minbase forky "$partial" "$mirror" /usr/share/debootstrap/scripts/sid &&
    echo 'Acquire::Check-Valid-Until "false";' > "$partial/etc/apt/apt.conf.d/99velmora" &&
    mount -t proc proc "$partial/proc" &&
    chroot "$partial" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive chroot "$partial" apt-get install -y -qq --no-install-recommends \
      "${packages[@]}" &&
    chroot "$partial" apt-get clean &&
    umount "$partial/proc"; } > "$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
  touch "$partial/.complete"
  mv "$partial" "$root"
fi
echo "$root"
