#!/usr/bin/env bash
# Builds and runs Velmora. On Linux that is the native program (build/linux);
# with --wine, the Windows program (build/win) under Wine.
# With no X display either way runs a headless demo instead: the tool and a
# stand-in game titled "Starbound" on a virtual display, Enter pressed through
# the real X keyboard, and what the game received printed.
# Installs only what that needs (scripts/setup.sh --run or --run-wine); the
# tests' toolchain is scripts/test.sh's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

have_display() { [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; }

if [[ ${1:-} != --wine ]]; then
  "$root/scripts/setup.sh" --run
  "$root/scripts/build.sh" --linux-program
  if ! have_display; then
    echo "run: no X display; running the headless demo on a virtual one"
    exec /usr/bin/python3 "$root/tests/e2e_x11/demo.py"
  fi
  exec "$root/build/linux/x11/app/velmora"
fi

"$root/scripts/setup.sh" --run-wine
"$root/scripts/build.sh" --win-only

if ! have_display; then
  echo "run: no X display; running the headless demo on a virtual one"
  exec /usr/bin/python3 "$root/tests/e2e/demo.py"
fi

# A prefix of the tool's own, so the user's default one is left as it is.
export WINEPREFIX=${VELMORA_WINEPREFIX:-$HOME/.local/share/velmora/wine}
export WINEDEBUG=-all
if [[ ! -f $WINEPREFIX/.velmora-fonts ]]; then
  echo "run: preparing the Wine prefix $WINEPREFIX (once)"
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  # Wine ships no Chinese font: link the UI fonts to WenQuanYi and map the
  # Chinese face names onto it, or the captions show as boxes.
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" "Segoe UI"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
  done
  for face in SimSun 宋体 NSimSun 新宋体 SimHei 黑体 "Microsoft YaHei" 微软雅黑; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$WINEPREFIX/.velmora-fonts"
fi
exec wine "$root/build/win/Velmora.exe"
