#!/usr/bin/env bash
# Installs what building and running need (not the tests' tools: scripts/test.sh adds those),
# builds the two programs, and starts the desktop program (arguments are passed on).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --program
bash "$root/scripts/build.sh" --program
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
if [ ! -x "$build_dir/quorvane" ]; then
  echo "start.sh: the desktop program was not built (Qt 6 not found?); the command-line" \
       "program is $build_dir/qvrn" >&2
  exit 1
fi
# Without a desktop session Qt would stop with an abort of its own; say what to do instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
start.sh: built $build_dir/quorvane and $build_dir/qvrn, but there is no display to show
the desktop program on (neither DISPLAY nor WAYLAND_DISPLAY is set). Either
  - run $build_dir/quorvane (or this script) in a desktop session (X11 or Wayland; over SSH,
    ssh -X forwards X11),
  - use the command-line program: $build_dir/qvrn --help, or
  - run the window without showing it: QT_QPA_PLATFORM=offscreen $build_dir/quorvane
MSG
  exit 1
fi
exec "$build_dir/quorvane" "$@"
