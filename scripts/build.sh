#!/usr/bin/env bash
# Builds the Windows program (build/win), the Linux program (build/linux) and
# the native unit tests under ASan and UBSan (build/native), whose ctest also
# runs the end-to-end tests of both programs.
#   --win-only    only build/win
#   --linux-only  only build/linux
#   --linux-program  only the Linux program and the demo's stand-in game, in
#                 build/linux (scripts/run.sh); a build/linux not made yet is
#                 made without the other test helpers, which need more packages
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build_win() {
  cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build build/win -j2
}

linux_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_LINUX_APP=ON
               -DVELMORA_UNIT_TESTS=OFF -DVELMORA_BENCH=OFF)

build_linux() {
  cmake -S . -B build/linux "${linux_options[@]}" -DVELMORA_LINUX_TEST_HELPERS=ON >/dev/null
  cmake --build build/linux -j2
}

build_linux_program() {
  if [[ ! -f build/linux/CMakeCache.txt ]]; then
    cmake -S . -B build/linux "${linux_options[@]}" -DVELMORA_LINUX_TEST_HELPERS=OFF >/dev/null
  fi
  cmake --build build/linux -j2 --target velmora standin_game
}

case ${1:-} in
  --win-only) build_win; exit 0 ;;
  --linux-only) build_linux; exit 0 ;;
  --linux-program) build_linux_program; exit 0 ;;
esac

build_win
build_linux
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DVELMORA_WIN_BUILD_DIR="$root/build/win" -DVELMORA_LINUX_BUILD_DIR="$root/build/linux" >/dev/null
cmake --build build/native -j2
