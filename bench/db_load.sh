#!/usr/bin/env bash
# Loading rows of three columns (Id=%%ROW%%, Name=[A-Z][a-z]{3,9}, Amount=[1-9][0-9]{0,4}\.[0-9]{2})
# into SQLite and PostgreSQL: qvrn straight into the database, side by side with what a user
# would do instead, in the same run and on the same machine:
#
#   SQLite:      qvrn --sqlite | sqlite3 < inserts.sql | the same in one transaction | the same
#                with 1,000 rows per INSERT | .import of a CSV
#   PostgreSQL:  qvrn --postgres | psql -f inserts.sql | the same in one transaction | the same
#                with 1,000 rows per INSERT | \copy of a CSV
#
# inserts.sql is made by qvrn --sql --sql-create, without and with --sql-transaction (and
# --sql-batch 1000); the CSV by qvrn. The alternatives are timed for the load alone (their input file is made
# beforehand, not counted). Statements outside a transaction are committed one by one, which
# takes minutes per 100,000 rows: they are loaded with --slow-rows rows (default 2,000) and
# their rows/s reported. Every load is checked: the row count and the sum of the ids.
#
# PostgreSQL: a server of the script's own (initdb into a temporary folder under bench/out,
# pg_ctl on a Unix socket there, default settings, fsync on), stopped at the end; under root
# it runs as the user nobody. --conninfo uses a server of yours instead (a table
# qvrn_bench_load is created and dropped in it).
#
#   bench/db_load.sh [--rows N] [--slow-rows N] [--reps R] [--conninfo CONNINFO] [--no-build]
#
# QVRN=/path/to/qvrn measures another build than build/qvrn.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

rows=1000000
slow_rows=2000
reps=3
conninfo=""
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --slow-rows) slow_rows=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --conninfo) conninfo=$2; shift 2 ;;
    --no-build) build=no-build; shift ;;
    -h | --help) sed -n '2,24p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) say "db_load.sh: unknown option $1"; exit 2 ;;
  esac
done
for n in "$rows" "$slow_rows" "$reps"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { say "db_load.sh: not a positive number: $n"; exit 2; }
done

for t in sqlite3 python3; do
  command -v "$t" >/dev/null 2>&1 || { say "db_load.sh: $t missing; installing"; bash "$root/scripts/install-deps.sh"; }
done
trap stop_pg_server EXIT
need_pg db_load.sh
find_qvrn "$build"
[ -n "$qvrn_bin" ] || exit 1

work="$out_dir/db_load"
rm -rf "$work"
mkdir -p "$work"
columns=(-c 'Id=%%ROW%%' -c 'Name=[A-Z][a-z]{3,9}' -c 'Amount=[1-9][0-9]{0,4}\.[0-9]{2}')

pg() { PGOPTIONS='-c client_min_messages=warning' "$psql_bin" -X -q -A -t -v ON_ERROR_STOP=1 "$conninfo" "$@"; }

# The inputs of the alternatives, made once by qvrn (same seed, so every load holds the same rows).
say "db_load.sh: making the alternatives' inputs ($rows rows; $slow_rows for single statements)"
q() { "$qvrn_bin" "${columns[@]}" --seed 7 --quiet --eol unix "$@"; }
q -n "$rows" --no-header -o "$work/rows.csv"
q -n "$rows" --sql qvrn_bench_load --sql-quotes double --sql-create --sql-transaction -o "$work/inserts-tx.sql"
q -n "$rows" --sql qvrn_bench_load --sql-quotes double --sql-create --sql-transaction --sql-batch 1000 \
  -o "$work/inserts-batch.sql"
q -n "$slow_rows" --sql qvrn_bench_load --sql-quotes double --sql-create -o "$work/inserts.sql"
for n in "$rows" "$slow_rows"; do
  [ -f "$work/sum-$n" ] || python3 -c "print($n * ($n + 1) // 2)" >"$work/sum-$n"
done

results="$work/results.tsv"
printf 'target\tmethod\tround\trows\tns\tstatus\n' >"$results"
failures=0

sqlite_check() { sqlite3 "$work/load.db" 'SELECT count(*) || "|" || sum(CAST(Id AS INTEGER)) FROM qvrn_bench_load'; }
pg_check() { pg -c 'SELECT count(*) || $$|$$ || sum("Id"::bigint) FROM qvrn_bench_load'; }
pg_reset() { pg -c 'DROP TABLE IF EXISTS qvrn_bench_load'; }

# run_case TARGET METHOD ROWS COMMAND...: a fresh target, the timed command, the check.
run_case() {
  local target=$1 method=$2 n=$3 status=ok t0 t1 got
  shift 3
  if [ "$target" = sqlite ]; then
    rm -f "$work/load.db" "$work/load.db-journal"
    # .import and the statements of the CSV case need the table first.
    if [ "$method" = "sqlite3 .import CSV" ]; then
      sqlite3 "$work/load.db" 'CREATE TABLE qvrn_bench_load ("Id" TEXT, "Name" TEXT, "Amount" TEXT)'
    fi
  else
    pg_reset
    if [ "$method" = 'psql \copy CSV' ]; then
      pg -c 'CREATE TABLE qvrn_bench_load ("Id" text, "Name" text, "Amount" text)'
    fi
  fi
  sync
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >"$work/last.out" 2>"$work/last.err" || status="exit-$?"
  t1=${EPOCHREALTIME/[.,]/}
  if [ "$status" = ok ]; then
    got=$([ "$target" = sqlite ] && sqlite_check || pg_check)
    [ "$got" = "$n|$(cat "$work/sum-$n")" ] || status="bad-load($got)"
  fi
  [ "$status" = ok ] || { failures=$((failures + 1)); say "  $target $method: $status $(head -c 300 "$work/last.err")"; }
  printf '%s\t%s\t%d\t%d\t%d\t%s\n' "$target" "$method" "$round" "$n" $(((t1 - t0) * 1000)) "$status" >>"$results"
  say "  round $round $target, $method: $(awk -v n="$n" -v us="$((t1 - t0))" 'BEGIN { printf "%.3f s, %.0f rows/s", us / 1e6, n / us * 1e6 }'), $status"
}

say "db_load.sh: $(date -u '+%Y-%m-%d %H:%M UTC'), $reps rounds"
for ((round = 1; round <= reps; round++)); do
  run_case sqlite "qvrn --sqlite" "$rows" q -n "$rows" --sql qvrn_bench_load --sqlite "$work/load.db"
  run_case sqlite "sqlite3 < inserts.sql (one transaction)" "$rows" sh -c "sqlite3 -bail '$work/load.db' < '$work/inserts-tx.sql'"
  run_case sqlite "sqlite3 < inserts.sql (one transaction, 1000 rows per INSERT)" "$rows" sh -c "sqlite3 -bail '$work/load.db' < '$work/inserts-batch.sql'"
  run_case sqlite "sqlite3 .import CSV" "$rows" sqlite3 -bail "$work/load.db" -cmd '.mode csv' ".import $work/rows.csv qvrn_bench_load"
  run_case sqlite "sqlite3 < inserts.sql (statement by statement)" "$slow_rows" sh -c "sqlite3 -bail '$work/load.db' < '$work/inserts.sql'"
  run_case postgres "qvrn --postgres" "$rows" q -n "$rows" --sql qvrn_bench_load --postgres "$conninfo"
  run_case postgres "psql -f inserts.sql (one transaction)" "$rows" pg -f "$work/inserts-tx.sql"
  run_case postgres "psql -f inserts.sql (one transaction, 1000 rows per INSERT)" "$rows" pg -f "$work/inserts-batch.sql"
  run_case postgres 'psql \copy CSV' "$rows" pg -c "\\copy qvrn_bench_load FROM '$work/rows.csv' WITH (FORMAT csv)"
  run_case postgres "psql -f inserts.sql (statement by statement)" "$slow_rows" pg -f "$work/inserts.sql"
done
pg_reset
rm -f "$work/load.db"

{
  echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Versions: $("$qvrn_bin" --version | head -n 1), sqlite3 $(sqlite3 --version | cut -d' ' -f1), $(pg -c 'SHOW server_version' | sed 's/^/PostgreSQL /')"
  echo "Rows: $rows ($slow_rows for statement by statement); $reps rounds; medians"
  echo
  python3 - "$results" <<'EOF'
import csv, statistics, sys
runs = {}
for r in csv.DictReader(open(sys.argv[1]), delimiter="\t"):
    if r["status"] == "ok":
        runs.setdefault((r["target"], r["method"], int(r["rows"])), []).append(int(r["ns"]))
print("| Into | Method | Rows | Time (median) | Rows/s | qvrn's speed, times |")
print("|---|---|---:|---:|---:|---:|")
for target in ("sqlite", "postgres"):
    keys = [k for k in runs if k[0] == target]
    own = [k for k in keys if k[1].startswith("qvrn")]
    own_rate = own and own[0][2] / statistics.median(runs[own[0]]) * 1e9
    for k in keys:
        t = statistics.median(runs[k]) / 1e9
        rate = k[2] / t
        ratio = "-" if k in own else "%.1f" % (own_rate / rate) if own_rate else "?"
        print("| %s | %s | %d | %.2f s | %.0f | %s |" % ("SQLite" if target == "sqlite" else "PostgreSQL", k[1], k[2], t, rate, ratio))
EOF
} | tee "$work/summary.txt"

if ((failures > 0)); then
  say "db_load.sh: $failures load(s) failed or were incomplete; see $results"
  exit 1
fi
