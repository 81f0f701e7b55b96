#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Velmora.
# Quick when everything is already there: it only asks dpkg.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth xdotool x11-utils fonts-wqy-microhei
  nlohmann-json3-dev
  # The end-to-end harness: pytest, processes, the virtual display, the exe's
  # resources and screenshots.
  python3-pytest python3-pytest-timeout python3-psutil python3-pyvirtualdisplay
  python3-pefile python3-pil
  # The Linux build's X11 backends: XInput 2 and XTEST.
  libx11-dev libxi-dev libxtst-dev
  # The Linux window, its package and its end-to-end tests (xterm as a real
  # third-party game stand-in, openbox where a test needs a window manager).
  qt6-base-dev qt6-qpa-plugins dpkg-dev file
  xterm openbox x11-xserver-utils desktop-file-utils
  # A real Wayland session for the end-to-end tests: a headless sway with
  # XWayland, a virtual keyboard client of the project's own (wayland-client,
  # wayland-scanner, xkbcommon), Qt's Wayland platform, and the XKB tools that
  # read and set a device's keyboard map.
  sway xwayland libwayland-dev libwayland-bin libxkbcommon-dev pkgconf qt6-wayland
  x11-xkb-utils xinput
  # KDE Plasma sessions: Debian 12's own KWin (5.27, on the machine's
  # XWayland), and the fake input protocol KWin takes the tests' keys by.
  kwin-wayland plasma-wayland-protocols
  # Chinese input methods for the end-to-end tests, each in a session of its
  # own with a D-Bus session bus: fcitx5 with Pinyin, IBus with libpinyin;
  # the SDL2 game stand-in takes its chat through them as the game does.
  dbus-daemon dbus-x11 fcitx5 fcitx5-chinese-addons ibus ibus-libpinyin libsdl2-dev
  # A minimal Debian root to prove the Linux archive needs nothing installed.
  debootstrap
  # The Linux archive: its libraries find each other through their RUNPATH;
  # the Chinese font it carries, which the link labels' face (a Song face
  # with 宋体's metrics) is also cut from, with fontTools, at build time.
  patchelf fonts-arphic-uming python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
