#!/usr/bin/env bash
# Configures and builds in build/ (QUORVANE_BUILD_DIR picks another folder):
#
#   bash scripts/build.sh             # everything: engine, qvrn, desktop program, tests, benchmarks
#   bash scripts/build.sh --program   # the two programs; a new build folder gets no tests and no
#                                     # benchmarks (a folder configured before keeps its choice)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
options=(-DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=ON)
if [ "${1:-}" = "--program" ]; then
  options=()
  [ -f "$build_dir/CMakeCache.txt" ] || options=(-DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF)
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
