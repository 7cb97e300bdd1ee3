#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a while.
#
#   bash scripts/fuzz.sh                 # every target for 60 s
#   bash scripts/fuzz.sh 1200 pattern    # one target for 20 minutes
#
# Each target starts from its seed corpus (fuzz/corpus/<target>/) and keeps what it learns
# in build-fuzz/corpus/<target>/; a crash, a failed check, a leak, a timeout (120 s of wall
# time for one input: generous, as nice 19 yields the processor to everything else) or
# running out of memory (2 GB) stops it and leaves the input in
# build-fuzz/artifacts/. Runs under nice -n 19. Exit status 1 when any target found a fault.
# QUORVANE_FUZZ_BUILD_DIR picks another build folder; the build needs clang and
# libclang-rt-14-dev (scripts/install-deps.sh installs both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
if [ $# -gt 0 ]; then
  targets=("$@")
else
  # Every target: each fuzz/<name>_fuzz.cpp (fuzz/CMakeLists.txt builds them).
  targets=()
  for f in "$root"/fuzz/*_fuzz.cpp; do
    f="${f##*/}"
    targets+=("${f%_fuzz.cpp}")
  done
fi

for t in "${targets[@]}"; do
  if [ ! -f "$root/fuzz/${t}_fuzz.cpp" ]; then
    echo "fuzz.sh: no fuzz target \"$t\" (fuzz/${t}_fuzz.cpp)" >&2
    exit 2
  fi
done
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_FUZZ=ON \
  -DQUORVANE_BUILD_GUI=OFF -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  artifacts="$build_dir/artifacts"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/$t-")
  [ -f "$root/fuzz/dict/$t.dict" ] && args+=(-dict="$root/fuzz/dict/$t.dict")
  echo "== fuzz_$t for ${seconds} s"
  if ! nice -n 19 "$build_dir/fuzz/fuzz_$t" "${args[@]}" "$corpus" "$root/fuzz/corpus/$t" \
      >"$build_dir/fuzz_$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$build_dir/fuzz_$t.log" >&2
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$build_dir/fuzz_$t.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: faults found by: ${failed[*]} (inputs in $build_dir/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: nothing found"
