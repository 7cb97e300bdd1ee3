#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the tests there (CTest arguments are passed on, e.g. -R rtl). Undefined
# behaviour and memory errors abort the test that hits them; leaks fail it too (except
# those of system libraries listed in tests/lsan.supp).
#
# The build uses clang when it is installed: g++ 12 miscompiles some of its own null
# checks around thread_local variables (the branch tests flags another instruction set)
# and then reports a null pointer where there is none. QUORVANE_SANITIZE_CXX=g++ picks
# g++ all the same; QUORVANE_ASAN_BUILD_DIR picks another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_ASAN_BUILD_DIR:-$root/build-asan}"
source "$root/scripts/sanitizer-compilers.sh"
sanitizer_compilers "${QUORVANE_SANITIZE_CXX:-}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
cd "$build_dir"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
