#!/usr/bin/env bash
# Sets up a fresh machine, builds both builds and runs every test: the native
# unit tests under ASan/UBSan and the end-to-end tests of Velmora.exe under
# Wine on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build/native"
exec ctest --output-on-failure --timeout 600 "$@"
