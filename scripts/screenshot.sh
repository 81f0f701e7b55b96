#!/usr/bin/env bash
# Builds Velmora.exe and refreshes docs/velmora-96dpi.png, the README's
# picture of the window, from the real program under Wine on a virtual
# display. The tests never write it; run this when the window changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --win-only
exec /usr/bin/python3 "$root/tests/e2e/screenshot.py" "$@"
