#!/usr/bin/env bash
# Sets up a fresh machine, builds both builds and runs every test: the native
# unit tests under ASan/UBSan and the end-to-end tests of Velmora.exe under
# Wine, of the Linux program on Xvfb and in a Wayland session.
#   --unit   only the native unit tests, under ASan/UBSan (build/unit), with
#            no setup step: for a machine that already has the compilers,
#            GoogleTest and the X11 headers
# Other arguments go to ctest (e.g. -R e2e_x11).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} == --unit ]]; then
  cmake -S "$root" -B "$root/build/unit" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
    -DVELMORA_BENCH=OFF >/dev/null
  cmake --build "$root/build/unit" -j2 --target unit_tests
  # Each binary runs its whole suite in one process (ctest would start one
  # per test case).
  failed=0
  while read -r binary; do
    "$binary" --gtest_brief=1 || failed=1
  done < "$root/build/unit/unit_tests.txt"
  ((failed == 0)) && echo "unit tests: all passed" || echo "unit tests: FAILED"
  exit "$failed"
fi

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build/native"
exec ctest --output-on-failure --timeout 600 "$@"
