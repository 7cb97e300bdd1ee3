#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then the same tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-asan/), the
# tests that make rows on several threads under ThreadSanitizer (scripts/tsan.sh,
# build-tsan/) and each fuzz target for a short while (scripts/fuzz.sh, build-fuzz/).
# Every stage runs even when an earlier one failed; the exit status is 1 when any failed.
#
#   bash scripts/test.sh            # everything (what CI runs)
#   bash scripts/test.sh --quick    # the ordinary build and tests only
#
# QUORVANE_FUZZ_SECONDS sets the time per fuzz target (default 30).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=false
[ "${1:-}" = "--quick" ] && quick=true

# The programs' packages and the tests' tools, without recommends; no database service is left
# running (the tests start PostgreSQL servers of their own).
bash "$root/scripts/install-deps.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
failed=()
(cd "$build_dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)") || failed+=(tests)
if ! $quick; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  bash "$root/scripts/sanitize.sh" || failed+=(sanitizers)
  echo "== the tests that use several threads, under ThreadSanitizer"
  bash "$root/scripts/tsan.sh" || failed+=(threads)
  echo "== fuzz targets, ${QUORVANE_FUZZ_SECONDS:-30} s each"
  bash "$root/scripts/fuzz.sh" "${QUORVANE_FUZZ_SECONDS:-30}" || failed+=(fuzzing)
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all passed"
