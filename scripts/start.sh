#!/usr/bin/env bash
# Installs what is needed, builds, and starts the desktop program (arguments are passed on).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
if [ ! -x "$build_dir/quorvane" ]; then
  echo "start.sh: the desktop program was not built (Qt 6 not found?); the command-line" \
       "program is $build_dir/qvrn" >&2
  exit 1
fi
exec "$build_dir/quorvane" "$@"
