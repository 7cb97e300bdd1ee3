#!/usr/bin/env bash
# Builds the tests that make rows on several threads with ThreadSanitizer into build-tsan/
# and runs them (CTest arguments are passed on, e.g. -R RowPaths). A data race, a lock
# taken in two orders or a use of a destroyed mutex ends the test that meets it.
#
# Only what these tests need is built: the engine, qvrn, the run, progress and command
# tests, and the row fuzz targets' corpus replays. They cover the row pipeline (threads,
# parts, breaks), the comparison of the row program's paths and of thread counts
# (tests/run/RowPaths_test.cpp and the row_paths corpus), the progress counters and events
# that worker threads change, and qvrn's runs, which use every core unless told otherwise
# (thread counts, parts, interrupts, SQLite and the profile), and data sets, whose rows make
# other tables' rows again on every thread, and compressed outputs, whose zstd stream has
# worker threads of its own. The window's tests are left
# out: Qt is not built with the sanitizer, so its own threads would be reported.
#
# The build uses clang when it is installed (QUORVANE_TSAN_CXX=g++ picks g++);
# QUORVANE_TSAN_BUILD_DIR picks another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
source "$root/scripts/sanitizer-compilers.sh"
sanitizer_compilers "${QUORVANE_TSAN_CXX:-}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DQUORVANE_TSAN=ON -DQUORVANE_BUILD_GUI=OFF -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target qvrn run_tests progress_tests cli_tests \
  dataset_tests fuzz_rows_replay fuzz_row_paths_replay
cd "$build_dir"
# halt_on_error: the first report ends the program, so the test fails there.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=4}"
tests='^((RowLoop|RowPaths|RowPathsSwitch|GenerateRunTest|PartRange|BatchPartRange'
tests+='|ProgressRestart|ProgressCounters|WindowWiring|MsgEvent|Qvrn|QvrnLists|DataSetRun'
tests+='|DataSetOrdered|UniqueRunTest|RangeShapeRun|SeedContract|CompressedOutput)\.'
tests+='|fuzz_corpus\.(rows|row_paths)$)'
ctest --output-on-failure -j "$(nproc)" -R "$tests" "$@"
