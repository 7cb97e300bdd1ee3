#!/usr/bin/env bash
# Installs the Debian packages Quorvane needs, without their recommended extras:
#
#   bash scripts/install-deps.sh --program   # building and running the two programs (start.sh)
#   bash scripts/install-deps.sh             # that, and the tools of the tests, the checks, the
#                                            # sanitizer and fuzz runs and the benchmarks (test.sh)
#
# The tests start PostgreSQL servers of their own from the server's programs (initdb, pg_ctl);
# the database cluster that Debian's server package creates, and starts on port 5432, when it
# is installed is removed again, so no database service is left behind.
# Idempotent: asks apt only for what is missing, and updates the package lists first then.
set -euo pipefail

only_program=false
case "${1:-}" in
  --program) only_program=true ;;
  "") ;;
  *)
    echo "usage: install-deps.sh [--program]" >&2
    exit 2
    ;;
esac

# Building and running: the compiler and build tools, Qt 6 (widgets; charts, which need Qt's
# OpenGL module; Wayland's platform plugin beside the X11 one Qt brings), qvrn's option parser,
# the database client libraries the programs link, the TOML reader of data set files, and the
# compressors of .gz and .zst outputs (zlib, libzstd).
program=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev libgl1-mesa-dev qt6-wayland
  libcli11-dev libsqlite3-dev libpq-dev libtomlplusplus-dev zlib1g-dev libzstd-dev
)
tools=(
  # The tests and the benchmarks.
  libgtest-dev libgmock-dev libbenchmark-dev python3 time
  # The database shells the tests read back with (the PostgreSQL server follows below).
  sqlite3
  # The command-line decompressors the tests read compressed outputs back with, as users do.
  gzip zstd
  # The format check (tests/checks/check_format.py) and the manual page's rendering check.
  clang-format man-db
  # The install check: the menu entry's validator; the icon sizes' renderer (scripts/icons.sh).
  desktop-file-utils librsvg2-bin
  # A run cut into slices run as tasks on a Dask cluster (scripts/qvrn-dask.py and its test).
  python3-distributed
  # Fuzzing and sanitizer runs (scripts/fuzz.sh, scripts/sanitize.sh): clang with the
  # libFuzzer and sanitizer run-times, and llvm-symbolizer for readable stack traces.
  clang libclang-rt-14-dev llvm
)
wanted=("${program[@]}")
$only_program || wanted+=("${tools[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
# The PostgreSQL server's programs, of whichever version the system has.
need_server=false
if ! $only_program && ! ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  need_server=true
fi

if [ ${#missing[@]} -eq 0 ] && ! $need_server; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
if $need_server; then
  # The versioned server package the "postgresql" package stands for (postgresql-15 on Debian
  # 12); the metapackage itself is not needed.
  server="$(apt-cache depends postgresql 2>/dev/null |
    sed -n 's/^ *Depends: \(postgresql-[0-9][0-9]*\)$/\1/p' | head -n 1)"
  missing+=("${server:-postgresql-15}")
fi
clusters_before=""
command -v pg_lsclusters >/dev/null 2>&1 && clusters_before="$(pg_lsclusters -h 2>/dev/null | awk '{print $1, $2}')"

echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"

if $need_server && command -v pg_lsclusters >/dev/null 2>&1; then
  # The clusters this installation made: stopped and removed (their data and settings).
  pg_lsclusters -h 2>/dev/null | awk '{print $1, $2}' | while read -r version name; do
    if ! grep -qx "$version $name" <<<"$clusters_before"; then
      echo "Removing the database cluster $version/$name the server package made (the tests start servers of their own)"
      "${sudo_cmd[@]}" pg_dropcluster --stop "$version" "$name"
    fi
  done
fi
