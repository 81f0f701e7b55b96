#!/usr/bin/env bash
# Builds Velmora.exe and runs it under Wine. With no X display it runs the
# headless demo instead: the tool and a stand-in game on a virtual display,
# Enter pressed through the real X keyboard path, a screenshot saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --win-only

if [[ -z ${DISPLAY:-} ]] || ! xdpyinfo >/dev/null 2>&1; then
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
