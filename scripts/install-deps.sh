#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Idempotent: asks apt only for what is missing, and updates the package lists first then.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev libgl1-mesa-dev
  sqlite3 python3 time
  # The format check (tests/checks/check_format.py) and the manual page's rendering check.
  clang-format man-db
  # Installing like a Linux program: the menu entry's validator, the icon sizes' renderer
  # (scripts/icons.sh), and a clean Debian root to try the package in (scripts/try-deb.sh).
  desktop-file-utils librsvg2-bin debootstrap
  # The charts of the window's profile view.
  qt6-charts-dev
  # A run cut into slices run as tasks on a Dask cluster (scripts/qvrn-dask.py and its test).
  python3-distributed
  # Fuzzing and sanitizer runs (scripts/fuzz.sh, scripts/sanitize.sh): clang with the
  # libFuzzer and sanitizer run-times, and llvm-symbolizer for readable stack traces.
  clang libclang-rt-14-dev llvm
  # Loading rows into databases (libraries), and the servers and shells the tests read back with.
  libsqlite3-dev libpq-dev postgresql
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
