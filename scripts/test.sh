#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then the same tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-asan/) and
# each fuzz target for a short while (scripts/fuzz.sh, build-fuzz/).
#
#   bash scripts/test.sh            # everything (what CI runs)
#   bash scripts/test.sh --quick    # the ordinary build and tests only
#
# QUORVANE_FUZZ_SECONDS sets the time per fuzz target (default 30).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=false
[ "${1:-}" = "--quick" ] && quick=true

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
(cd "$build_dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
$quick && exit 0

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/sanitize.sh"
echo "== fuzz targets, ${QUORVANE_FUZZ_SECONDS:-30} s each"
bash "$root/scripts/fuzz.sh" "${QUORVANE_FUZZ_SECONDS:-30}"
