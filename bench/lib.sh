# Helpers shared by bench/run and bench/qvrn_run.sh (sourced, not run): tool checks, the
# peers' install, the floor's build, finding qvrn, the workloads' command lines and one
# measured run (wall time and peak resident memory).

bench_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$bench_dir/.." && pwd)"
out_dir="${BENCH_OUT:-$bench_dir/out}"
mkdir -p "$out_dir"

say() { printf '%s\n' "$*" >&2; }

# Installs what the benchmarks need when a tool is missing: the build's packages through
# scripts/install-deps.sh, and Node.js with npm (only the benchmarks use them) through apt-get.
need_tools() {
  local missing=()
  for t in python3 cc; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  [ -x /usr/bin/time ] || missing+=(/usr/bin/time)
  if [ ${#missing[@]} -gt 0 ]; then
    say "bench: missing ${missing[*]}; installing with scripts/install-deps.sh"
    bash "$root/scripts/install-deps.sh"
  fi
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    say "bench: installing Node.js and npm"
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq nodejs npm
  fi
}

# Installs the pinned peers from the committed lock file when they are missing or stale.
need_peers() {
  local peers="$bench_dir/peers"
  if [ ! -f "$peers/node_modules/.package-lock.json" ] ||
     [ "$peers/package-lock.json" -nt "$peers/node_modules/.package-lock.json" ]; then
    say "bench: installing randexp and @faker-js/faker (npm ci in bench/peers)"
    (cd "$peers" && npm ci --no-audit --no-fund --loglevel=error) >&2
  fi
}

# Builds the native floor program when it is missing or older than its source.
need_floor() {
  floor_bin="$out_dir/floor"
  if [ ! -x "$floor_bin" ] || [ "$bench_dir/peers/floor.c" -nt "$floor_bin" ]; then
    say "bench: building the native floor"
    cc -O3 -Wall -Wextra -o "$floor_bin" "$bench_dir/peers/floor.c"
  fi
}

# Sets qvrn_bin to the qvrn to measure ($QVRN, else the one in build/, built with
# scripts/build.sh when missing unless $1 is "no-build"); empty when there is none.
find_qvrn() {
  built() {
    for f in "$root/build/qvrn" "$root/build/src/qvrn"; do
      [ -x "$f" ] && { echo "$f"; return; }
    done
    echo "$root/build/qvrn"
  }
  qvrn_bin="${QVRN:-$(built)}"
  if [ ! -x "$qvrn_bin" ] && [ -z "${QVRN:-}" ] && [ "${1:-}" != no-build ]; then
    say "bench: $qvrn_bin is missing; building with scripts/build.sh"
    bash "$root/scripts/build.sh" >&2 || say "bench: scripts/build.sh failed"
    qvrn_bin=$(built)
  fi
  if [ ! -x "$qvrn_bin" ]; then
    say "bench: no qvrn at $qvrn_bin; skipping qvrn (set QVRN=/path/to/qvrn to measure another build)"
    qvrn_bin=""
  fi
}

# The rotate lists: 1,000 lines for W3, 40 first names and 40 last names for W4.
need_rotate() {
  rotate_file="$out_dir/rotate1000.txt"
  first_file="$out_dir/first40.txt"
  last_file="$out_dir/last40.txt"
  if [ ! -f "$rotate_file" ]; then
    local i
    for ((i = 1; i <= 1000; i++)); do printf 'City %04d\r\n' "$i"; done >"$rotate_file"
  fi
  if [ ! -f "$first_file" ]; then
    printf '%s\r\n' James Mary John Patricia Robert Jennifer Michael Linda William Elizabeth \
      David Barbara Richard Susan Joseph Jessica Thomas Sarah Charles Karen Christopher Lisa \
      Daniel Nancy Matthew Betty Anthony Margaret Mark Sandra Donald Ashley Steven Kimberly \
      Paul Emily Andrew Donna Joshua Michelle >"$first_file"
  fi
  if [ ! -f "$last_file" ]; then
    printf '%s\r\n' Smith Johnson Williams Brown Jones Garcia Miller Davis Rodriguez Martinez \
      Hernandez Lopez Gonzalez Wilson Anderson Taylor Moore Jackson Martin Lee Perez Thompson \
      White Harris Sanchez Clark Ramirez Lewis Robinson Walker Young Allen King Wright Scott \
      Torres Nguyen Hill Flores Green >"$last_file"
  fi
}

# The workloads as qvrn options: quoted with ", comma-delimited, a header, CR LF.
qvrn_common=(-d , -q '"' --header --eol windows --quiet)
qvrn_w1=(-c 'Column1=[0-9]{6}' -c 'Column2=[A-Z]{5,10}')
qvrn_w2=(-c 'Id=%%ROW%%' -c 'Name=[A-Z][a-z]{3,9}'
         -c 'Email=[a-z]{5,10}@(example|test|mail)\.(com|org|net)'
         -c 'Amount=[1-9][0-9]{0,4}\.[0-9]{2}')
qvrn_w3_extra=(-c 'City=%CITY%' -c 'Date=%%DATE:2000-01-01,2020-12-31%%' -c 'NameCopy=%%=Name%%')
qvrn_w4=(-c 'id=%%ROW%%' -c 'first_name=<FIRST>' -c 'last_name=<LAST>'
         -c 'email=%%=first_name%%\.%%=last_name%%%%ROW%%@example\.com'
         -c 'phone=\+1-[2-9][0-9]{2}-[0-9]{3}-[0-9]{4}'
         -c 'birth_date=%%DATE:1950-01-01,2005-12-31%%'
         -c 'country=(US|GB|DE|FR|ES|IT|NL|PL|SE|CA)'
         -c 'signup_ts=%%DATETIME:2015-01-01 00:00:00,2024-12-31 23:59:59%%')

# Sets CMD to the command line of PROGRAM on WORKLOAD for ROWS rows written to FILE
# ("-" for standard output). qvrn makes its rows on one thread, qvrn-mt on its default number
# (every core). Returns 1 when the program does not do that workload.
make_cmd() {
  local prog=$1 w=$2 rows=$3 file=$4 threads=()
  case "$prog" in
    qvrn) threads=(--threads 1) ;;
    qvrn-mt) prog=qvrn ;;
  esac
  case "$prog:$w" in
    qvrn:W1) CMD=("$qvrn_bin" "${qvrn_w1[@]}") ;;
    qvrn:W2) CMD=("$qvrn_bin" "${qvrn_w2[@]}") ;;
    qvrn:W3) CMD=("$qvrn_bin" "${qvrn_w2[@]}" "${qvrn_w3_extra[@]}" -r "%CITY%=$rotate_file") ;;
    qvrn:W4) CMD=("$qvrn_bin" "${qvrn_w4[@]}" -r "<FIRST>=$first_file" -r "<LAST>=$last_file") ;;
    floor:W1 | floor:W2) CMD=("$floor_bin" "$w" "$rows" "$file") ;;
    floor:W3) CMD=("$floor_bin" W3 "$rows" "$file" "$rotate_file") ;;
    floor:W4) CMD=("$floor_bin" W4 "$rows" "$file" "$first_file" "$last_file") ;;
    randexp:W1 | randexp:W2 | faker:W1 | faker:W2)
      CMD=(node "$bench_dir/peers/${prog}_gen.mjs" "$w" "$rows" "$file") ;;
    *) return 1 ;;
  esac
  [ "$prog" = qvrn ] && CMD+=("${qvrn_common[@]}" "${threads[@]}" -n "$rows" -o "$file")
  return 0
}

# Runs "$@" with standard output to $STDOUT_TO (default /dev/null) and sets M_NS (wall time in
# nanoseconds), M_KB (peak resident memory, KiB) and M_RC (exit status). Standard error is kept
# in $out_dir/last.err.
measure() {
  # EPOCHREALTIME (microseconds) needs no extra process, so nothing but time(1) adds to a run.
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  M_RC=0
  /usr/bin/time -f '%M' -o "$out_dir/last.mem" "$@" >"${STDOUT_TO:-/dev/null}" 2>"$out_dir/last.err" || M_RC=$?
  t1=${EPOCHREALTIME/[.,]/}
  M_NS=$(((t1 - t0) * 1000))
  M_KB=$(tail -n 1 "$out_dir/last.mem")
}

# Checks one output file; prints the checker's verdict on failure and returns its status.
check_output() {
  local w=$1 rows=$2 file=$3
  local extra=()
  case "$w" in
    W3) extra=(--rotate "$rotate_file") ;;
    W4) extra=(--rotate "$first_file" --rotate "$last_file") ;;
  esac
  python3 "$bench_dir/check/check_output.py" --workload "$w" --rows "$rows" "${extra[@]}" "$file" >/dev/null
}

# PostgreSQL for a benchmark: sets pg_bin, psql_bin and, unless $conninfo is given, starts a
# server of the benchmark's own (initdb in a temporary folder, a Unix socket there, default
# settings, fsync on; as nobody under root) that stop_pg_server stops and removes; its
# connection string goes into conninfo. $1 names the calling script in messages.
pg_server_dir=""
pg_as=""
stop_pg_server() {
  [ -n "$pg_server_dir" ] || return 0
  $pg_as "$pg_bin/pg_ctl" -D "$pg_server_dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$pg_server_dir"
  pg_server_dir=""
}
need_pg() {
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$conninfo" ] && [ ! -x "$pg_bin/initdb" ]; then
    say "$1: PostgreSQL is missing; installing"
    bash "$root/scripts/install-deps.sh"
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  fi
  psql_bin=$(command -v psql || echo "$pg_bin/psql")
  [ -z "$conninfo" ] || return 0
  pg_server_dir=$(mktemp -d /tmp/qvrn-bench-pg-XXXXXX) # short: the socket's path has a length limit
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$pg_server_dir"
    pg_as="runuser -u nobody --"
  fi
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$pg_server_dir" && $pg_as "$pg_bin/initdb" -D "$pg_server_dir/data" -A trust -U qvrn -E UTF8 --locale=C >/dev/null)
  (cd "$pg_server_dir" && $pg_as "$pg_bin/pg_ctl" -D "$pg_server_dir/data" -l "$pg_server_dir/server.log" -w \
    -o "-k $pg_server_dir -p $port -c listen_addresses=''" start >/dev/null)
  conninfo="host=$pg_server_dir port=$port user=qvrn dbname=postgres"
}
