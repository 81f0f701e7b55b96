#!/usr/bin/env bash
# Benchmarks: the core's picker tick and key path (Google Benchmark, an
# optimised build without sanitizers), then under Wine the keystroke load
# test, which types through the hook and without it side by side, and the
# idle benchmark, which sets Velmora's idle CPU, start-up and memory beside
# those of a trivial window; then the same for the Linux program: typing 3000
# characters into the game with and without it, and its idle CPU (the game
# in front, another window in front) and Pss beside the captions floor
# window of bench/captions_floor. On both, the time from an Enter's release
# to the markup's last character in the game, beside the same characters
# sent right behind the release with no tool (US and French layouts, and
# fcitx5 on in Chinese mode).
#   --linux-only  only the Linux program's figures
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
if [ "${1:-}" != --linux-only ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/bench -j2 --target core_bench
  build/bench/bench/core_bench
  "$root/scripts/build.sh" --win-only
  /usr/bin/python3 tests/e2e/load_test.py "$@"
  /usr/bin/python3 bench/idle_bench.py
  /usr/bin/python3 tests/e2e/enter_latency.py
fi
"$root/scripts/build.sh" --linux-only
echo "load average before the Linux figures: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 tests/e2e_x11/load_test.py --keys 3000
/usr/bin/python3 tests/e2e_x11/idle_cost.py
/usr/bin/python3 tests/e2e_x11/enter_latency.py
