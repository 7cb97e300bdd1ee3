#!/usr/bin/env bash
# Installs what is needed, builds, and starts the desktop program (arguments are passed on).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
if [ -x "$build_dir/quorvane" ]; then
  exec "$build_dir/quorvane" "$@"
elif [ -x "$build_dir/qvrn" ]; then
  exec "$build_dir/qvrn" -n 5 "$@"
else
  exec "$build_dir/quorvane_demo" "$@"
fi
