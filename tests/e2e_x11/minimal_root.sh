#!/usr/bin/env bash
# minimal_root.sh CACHE_DIR: prints the folder of a minimal Debian root (made
# once with debootstrap --variant=minbase and kept in CACHE_DIR) that holds
# only what every X11 desktop has: the C and C++ runtimes, zlib, GLib, D-Bus,
# Xlib and XCB's core library, the X extensions the program uses, OpenGL,
# fontconfig and freetype (Debian's packages of them), the XKB keyboard data
# (every X server and Wayland compositor compiles its keymaps from it), and
# no Qt and no Chinese font.
# The same Debian release and mirror as the machine's own apt.
set -euo pipefail
cache=$1

system_libraries=(
  libstdc++6 libgcc-s1 zlib1g libglib2.0-0 libdbus-1-3
  libx11-6 libx11-xcb1 libxcb1 libxext6 libxi6 libxtst6
  libgl1 libegl1 libopengl0 libfontconfig1 libfreetype6
  xkb-data
)

# shellcheck disable=SC1091
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
if [[ -z $mirror ]]; then
  mirror=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

# A root per release and list, so a changed list makes a new one.
key=$(printf '%s\n' "$suite" "${system_libraries[@]}" | sha256sum | cut -c1-12)
root="$cache/minimal-root-$suite-$key"
if [[ ! -x $root/bin/sh ]]; then
  mkdir -p "$cache"
  rm -rf "$root.partial"
  include=$(IFS=,; echo "${system_libraries[*]}")
  debootstrap --variant=minbase --include="$include" "$suite" "$root.partial" "$mirror" \
    > "$cache/debootstrap.log" 2>&1 || { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
  # Downloaded packages are not part of the root.
  rm -rf "$root.partial/var/cache/apt/archives/"*.deb
  mv "$root.partial" "$root"
fi
echo "$root"
