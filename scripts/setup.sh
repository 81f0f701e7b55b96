#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, with apt-get. Quick when
# everything is already there: it only asks dpkg.
#   setup.sh              everything: both builds, every test, the release
#                         (scripts/test.sh, scripts/package.sh)
#   setup.sh --run        building and running the Linux program, and its
#                         headless demo (scripts/run.sh)
#   setup.sh --run-wine   building the Windows program and running it under
#                         Wine, and its headless demo (scripts/run.sh --wine)
set -euo pipefail

# The Linux program: its build (Qt 6, the X11 headers, the link labels' face
# cut from AR PL UMing with fontTools at build time) and what it loads when it
# runs: Qt's X11 platform plugin for the window, its Wayland one for the box
# that tells a Wayland session without XWayland that there is no X display,
# and AR PL UMing for the captions; Qt's own translations, so a message
# box's buttons read 确定 in a Chinese locale (the archive carries them).
linux_program=(
  cmake ninja-build g++ python3
  libx11-dev libxi-dev libxtst-dev
  qt6-base-dev qt6-qpa-plugins qt6-wayland qt6-translations-l10n
  fonts-arphic-uming python3-fonttools
)

# What scripts/run.sh asks of the X display (xdpyinfo), and the headless
# demos on a virtual one: Xvfb, xdotool for the keys, xprop and xwininfo, the
# harness's Python (it imports pytest) and Pillow for the screenshot.
demo=(
  xvfb x11-utils xdotool python3-pytest python3-pil
)

# The Windows program, cross-built with mingw-w64, and Wine to run it with a
# Chinese font; the Wine demo's helpers print JSON (nlohmann/json), and its
# harness starts the display with pyvirtualdisplay, sets X resources (xrdb)
# and finds Wine's processes with psutil.
windows_program=(
  cmake ninja-build python3
  g++-mingw-w64-x86-64-posix nlohmann-json3-dev
  wine wine64 fonts-wqy-microhei
  python3-pyvirtualdisplay python3-psutil x11-xserver-utils
)

# Everything else the tests need.
tests=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xauth
  # The end-to-end harness: pytest's time-outs, the exe's resources.
  python3-pytest-timeout python3-pefile
  # The Linux window's package and its end-to-end tests (xterm as a real
  # third-party game stand-in, openbox where a test needs a window manager).
  dpkg-dev file
  # The .deb checked as Debian checks its own packages.
  lintian
  xterm openbox desktop-file-utils
  # A real Wayland session for the end-to-end tests: a headless sway with
  # XWayland, a virtual keyboard client of the project's own (wayland-client,
  # wayland-scanner, xkbcommon), and the XKB tools that read and set a
  # device's keyboard map.
  sway xwayland libwayland-dev libwayland-bin libxkbcommon-dev pkgconf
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
  # GNOME sessions for the end-to-end tests: Debian 12's own mutter (43) run
  # headless, its seat keyboard driven over D-Bus (python3-dbus, python3-gi),
  # its Wayland seat read with wayland-info, the portal's questions watched
  # with dbus-monitor. Today's mutter comes from the Debian testing root that
  # tests/e2e_desktops/current_desktops_root.sh makes.
  mutter python3-dbus python3-gi wayland-utils dbus-bin
  # The Linux archive: its libraries find each other through their RUNPATH.
  patchelf
  # A keyboard removed at one exact step of the program's typing (the
  # gone-keyboard test holds the program there with a breakpoint).
  gdb
)

case ${1:-} in
  --run) packages=("${linux_program[@]}" "${demo[@]}") ;;
  --run-wine) packages=("${windows_program[@]}" "${demo[@]}") ;;
  "") packages=("${linux_program[@]}" "${demo[@]}" "${windows_program[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [--run | --run-wine]" >&2; exit 2 ;;
esac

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
