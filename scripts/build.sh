#!/usr/bin/env bash
# Builds the Windows program (build/win) and, unless --win-only, the native
# unit tests under ASan and UBSan (build/native).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win -j2

[[ ${1:-} == --win-only ]] && exit 0

cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DVELMORA_WIN_BUILD_DIR="$root/build/win" >/dev/null
cmake --build build/native -j2
