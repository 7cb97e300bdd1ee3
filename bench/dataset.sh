#!/usr/bin/env bash
# The data set benchmark: examples/shop.toml scaled to --customers customers (default
# 1,000,000: about 2,500,000 orders and 6,000,000 order items; products stay 200), made by
# `qvrn --dataset` into files (-o DIR), SQLite (--sqlite) and PostgreSQL (--postgres), side by
# side with the same columns made as independent tables: one `qvrn -n ROWS -c ...` run per
# table with the same row counts, every %%PARENT%% and %%REF%% replaced by a plain tag of the
# same values (a row number by %%NUM:1,N%% of that table's rows, a copied date or price by its
# own %%DATE%% or %%NUM%%), into the same kind of target, the databases' tables made with the
# data set's own schema (types, primary and foreign keys: created before the rows, and in
# PostgreSQL the keys added after them, timed, as the data set run does). Each on one thread
# (--threads 1) and on every core, in alternating order over several rounds; the summary gives
# median rows/s (all rows of all tables over the whole time) and the data set's over the
# independent runs'.
#
# Also: peak memory of the data set run into files at --customers and at --memory-scale times
# as many (on the --memory-threads given: 1, all or 1,all), and instructions per row under
# callgrind (--threads 1, into files), the difference of two sizes (--callgrind A,B customers)
# over their difference in rows.
#
# Every output is checked: row counts; the first data set's files and those under callgrind
# value by value (keys unique, every relation a row that exists, 0 to 5 orders per customer
# and 1 to 4 items per order, children in their parents' order); every data set in SQLite by
# PRAGMA foreign_key_check, in PostgreSQL by its foreign keys.
#
#   bench/dataset.sh [--customers N] [--reps R] [--memory-scale K] [--memory-threads 1,all]
#                    [--callgrind A,B] [--targets files,sqlite,postgres] [--conninfo CONNINFO]
#                    [--quick] [--no-build]
#
# Defaults: 1,000,000 customers, 3 rounds, --memory-scale 10 on all cores, --callgrind
# 5000,10000. --quick is --customers 50000 --reps 1 --callgrind 1000,2000. PostgreSQL: a
# server of the script's own (initdb in a temporary folder, a Unix socket there, default
# settings), stopped at the end; under root it runs as the user nobody. --conninfo uses a
# server of yours (the data set's tables are dropped and created in it). --callgrind 0 or
# --memory-scale 0 leave those parts out. QVRN=/path/to/qvrn measures another build than
# build/qvrn.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

customers=1000000
reps=3
memory_scale=10
memory_threads=all
callgrind=5000,10000
targets=files,sqlite,postgres
conninfo=""
build=build
usage() { sed -n '2,36p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --customers) customers=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --memory-scale) memory_scale=$2; shift 2 ;;
    --callgrind) callgrind=$2; shift 2 ;;
    --memory-threads) memory_threads=${2//,/ }; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --conninfo) conninfo=$2; shift 2 ;;
    --quick) customers=50000; reps=1; callgrind=1000,2000; shift ;;
    --no-build) build=no-build; shift ;;
    -h | --help) usage 0 ;;
    *) say "dataset.sh: unknown option $1"; usage ;;
  esac
done
for n in "$customers" "$reps"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { say "dataset.sh: not a positive number: $n"; exit 2; }
done
[[ "$memory_scale" =~ ^[0-9]+$ ]] || { say "dataset.sh: not a number: $memory_scale"; exit 2; }
for t in $memory_threads; do
  case "$t" in 1 | all) ;; *) say "dataset.sh: --memory-threads takes 1, all or 1,all"; exit 2 ;; esac
done
if [ "$callgrind" = 0 ]; then
  callgrind_sizes=()
else
  IFS=, read -r -a callgrind_sizes <<<"$callgrind"
  if [ ${#callgrind_sizes[@]} -ne 2 ] || ! [[ "${callgrind_sizes[0]}" =~ ^[1-9][0-9]*$ && "${callgrind_sizes[1]}" =~ ^[1-9][0-9]*$ ]] ||
     ((callgrind_sizes[0] >= callgrind_sizes[1])); then
    say "dataset.sh: --callgrind takes two customer counts A,B with A < B (or 0)"; exit 2
  fi
fi
IFS=, read -r -a target_list <<<"$targets"
want() { [[ ",$targets," == *",$1,"* ]]; }
for t in "${target_list[@]}"; do
  case "$t" in files | sqlite | postgres) ;; *) say "dataset.sh: unknown target $t"; exit 2 ;; esac
done

need_tools
command -v sqlite3 >/dev/null 2>&1 || { say "dataset.sh: sqlite3 missing; installing"; bash "$root/scripts/install-deps.sh"; }
if ((${#callgrind_sizes[@]})) && ! command -v valgrind >/dev/null 2>&1; then
  say "dataset.sh: valgrind missing; installing"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq valgrind
fi
trap stop_pg_server EXIT
if want postgres; then need_pg dataset.sh; fi
pg_dump_bin=$([ -x "$pg_bin/pg_dump" ] && echo "$pg_bin/pg_dump" || command -v pg_dump || echo pg_dump)
find_qvrn "$build"
[ -n "$qvrn_bin" ] || exit 1
python3 "$bench_dir/check/test_check_dataset.py" 2>"$out_dir/dataset-selftest.log" ||
  { cat "$out_dir/dataset-selftest.log" >&2; say "dataset.sh: the data set checker fails its own test"; exit 1; }

work="$out_dir/dataset"
rm -rf "$work"
mkdir -p "$work"
shop="$root/examples/shop.toml"
tables_py="$bench_dir/dataset_tables.py"

pg() { PGOPTIONS='-c client_min_messages=warning' "$psql_bin" -X -q -A -t -v ON_ERROR_STOP=1 "$conninfo" "$@"; }

# scaled_file CUSTOMERS: the shop with that many customers, written once into $work.
scaled_file() {
  local f="$work/shop-$1.toml"
  [ -f "$f" ] || python3 "$tables_py" scale "$shop" "$f" "customers=$1"
  echo "$f"
}

# The tables in the file's order (also the order they are made in: each after its parent and
# the tables it refers to), for counting and dropping.
mapfile -t tables < <(python3 -c '
import sys, tomllib
print("\n".join(t["name"] for t in tomllib.load(open(sys.argv[1], "rb"))["table"]))' "$shop")

# file_counts DIR: "table=rows ..." of the files a run wrote into DIR (lines less the header).
file_counts() {
  local t out=()
  for t in "${tables[@]}"; do
    out+=("$t=$(($(wc -l <"$1/$t.csv") - 1))")
  done
  echo "${out[*]}"
}
sqlite_counts() {
  local t out=()
  for t in "${tables[@]}"; do
    out+=("$t=$(sqlite3 "$1" "SELECT count(*) FROM \"$t\"")")
  done
  echo "${out[*]}"
}
pg_counts() {
  local t out=()
  for t in "${tables[@]}"; do
    out+=("$t=$(pg -c "SELECT count(*) FROM \"$t\"")")
  done
  echo "${out[*]}"
}
pg_drop() {
  local t list=()
  for t in "${tables[@]}"; do list+=("\"$t\""); done
  pg -c "DROP TABLE IF EXISTS $(IFS=,; echo "${list[*]}") CASCADE"
}
sum_counts() { local s=0 kv; for kv in $1; do s=$((s + ${kv#*=})); done; echo "$s"; }

# Sets PLAIN_NAMES, PLAIN_ROWS and PLAIN_ARGS_<i> (the -c options) for the independent tables
# of FILE with the row counts COUNTS ("table=rows ...").
load_plain() {
  local file=$1 counts=$2 i=0 line name rows cols c
  PLAIN_NAMES=()
  PLAIN_ROWS=()
  # shellcheck disable=SC2086 # the counts are words on purpose
  while IFS= read -r line; do
    IFS=$'\t' read -r -a cols <<<"$line"
    PLAIN_NAMES+=("${cols[0]}")
    PLAIN_ROWS+=("${cols[1]}")
    local -n plain_args="PLAIN_ARGS_$i"
    plain_args=()
    for c in "${cols[@]:2}"; do plain_args+=(-c "$c"); done
    unset -n plain_args
    i=$((i + 1))
  done < <(python3 "$tables_py" plain "$file" $counts)
}

# measure_cpu COMMAND...: measure (wall time, peak memory, exit status) and M_CPU_MS, the
# command's own processor time (user and system): steadier than wall time on a shared machine,
# but without a database server's work.
measure_cpu() {
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  M_RC=0
  /usr/bin/time -f '%M %U %S' -o "$out_dir/last.mem" "$@" >/dev/null 2>"$out_dir/last.err" || M_RC=$?
  t1=${EPOCHREALTIME/[.,]/}
  M_NS=$(((t1 - t0) * 1000))
  read -r M_KB M_CPU_MS < <(tail -n 1 "$out_dir/last.mem" | awk '{ printf "%d %d\n", $1, ($2 + $3) * 1000 }')
}

# One timed run of one mode into one target. Sets R_NS, R_KB, R_STATUS and R_COUNTS.
#   run_dataset TARGET THREADS FILE   run_independent TARGET THREADS
thread_opt() { [ "$1" = 1 ] && echo "--threads 1" || true; }
fresh_target() {
  case "$1" in
    files) rm -rf "$work/out" && mkdir -p "$work/out" ;;
    sqlite) rm -f "$work/shop.db" "$work/shop.db-journal" ;;
    postgres) pg_drop ;;
  esac
}
run_dataset() {
  local target=$1 threads=$2 file=$3 dest=()
  fresh_target "$target"
  case "$target" in
    files) dest=(-o "$work/out") ;;
    sqlite) dest=(--sqlite "$work/shop.db") ;;
    postgres) dest=(--postgres "$conninfo") ;;
  esac
  sync
  # shellcheck disable=SC2046
  measure_cpu "$qvrn_bin" --dataset "$file" "${dest[@]}" --quiet $(thread_opt "$threads")
  R_NS=$M_NS R_KB=$M_KB R_CPU=$M_CPU_MS R_STATUS=ok R_COUNTS=""
  [ "$M_RC" -eq 0 ] || { R_STATUS="exit-$M_RC"; say "  data set into $target: $(head -c 300 "$out_dir/last.err")"; return; }
  case "$target" in
    files) R_COUNTS=$(file_counts "$work/out") ;;
    sqlite)
      R_COUNTS=$(sqlite_counts "$work/shop.db")
      local fk
      fk=$(sqlite3 "$work/shop.db" 'PRAGMA foreign_key_check' | head -n 3)
      [ -z "$fk" ] || { R_STATUS=bad-foreign-keys; say "  data set into sqlite: PRAGMA foreign_key_check: $fk"; }
      ;;
    postgres)
      R_COUNTS=$(pg_counts)
      local fks
      fks=$(pg -c "SELECT count(*) FROM pg_constraint WHERE contype = 'f'")
      [ -z "$pg_foreign_keys" ] || [ "$fks" = "$pg_foreign_keys" ] || { R_STATUS=no-foreign-keys; say "  data set into postgres: $fks foreign keys, expected $pg_foreign_keys"; }
      ;;
  esac
}
run_independent() {
  local target=$1 threads=$2 i name dest=() ns=0 kb=0 cpu=0
  fresh_target "$target"
  case "$target" in
    sqlite) sqlite3 "$work/shop.db" <"$work/schema-sqlite.sql" ;;
    postgres) pg -f "$work/schema-postgres-tables.sql" >/dev/null ;;
  esac
  R_STATUS=ok
  for ((i = 0; i < ${#PLAIN_NAMES[@]}; i++)); do
    name=${PLAIN_NAMES[$i]}
    local -n plain_args="PLAIN_ARGS_$i"
    case "$target" in
      files) dest=(-o "$work/out/$name.csv") ;;
      sqlite) dest=(--sql "$name" --sqlite "$work/shop.db") ;;
      postgres) dest=(--sql "$name" --postgres "$conninfo") ;;
    esac
    sync
    # shellcheck disable=SC2046
    measure_cpu "$qvrn_bin" -n "${PLAIN_ROWS[$i]}" "${plain_args[@]}" --seed "$seed" "${dest[@]}" --quiet $(thread_opt "$threads")
    unset -n plain_args
    ns=$((ns + M_NS))
    ((M_KB > kb)) && kb=$M_KB
    cpu=$((cpu + M_CPU_MS))
    [ "$M_RC" -eq 0 ] || { R_STATUS="exit-$M_RC"; say "  independent $name into $target: $(head -c 300 "$out_dir/last.err")"; }
  done
  if [ "$target" = postgres ] && [ "$R_STATUS" = ok ]; then
    measure_cpu "$psql_bin" -X -q -v ON_ERROR_STOP=1 -f "$work/schema-postgres-keys.sql" "$conninfo"
    ns=$((ns + M_NS))
    [ "$M_RC" -eq 0 ] || { R_STATUS="exit-$M_RC"; say "  independent: the keys: $(head -c 300 "$out_dir/last.err")"; }
  fi
  R_NS=$ns R_KB=$kb R_CPU=$cpu R_COUNTS=""
  [ "$R_STATUS" = ok ] || return 0
  case "$target" in
    files) R_COUNTS=$(file_counts "$work/out") ;;
    sqlite) R_COUNTS=$(sqlite_counts "$work/shop.db") ;;
    postgres) R_COUNTS=$(pg_counts) ;;
  esac
}

results="$work/results.tsv"
printf 'target\tthreads\tmode\tround\trows\tns\tpeak_kb\tcpu_ms\tstatus\n' >"$results"
failures=0
# record TARGET THREADS MODE ROUND: the last run's line, its counts checked against $counts.
record() {
  local status=$R_STATUS
  if [ "$status" = ok ] && [ "$R_COUNTS" != "$counts" ]; then
    status=bad-counts
    say "  $3 into $1: rows $R_COUNTS, expected $counts"
  fi
  [ "$status" = ok ] || failures=$((failures + 1))
  printf '%s\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$total" "$R_NS" "$R_KB" "$R_CPU" "$status" >>"$results"
  say "  round $4 $1 threads=$2 $3: $(awk -v n="$total" -v ns="$R_NS" 'BEGIN { printf "%.3f s, %.2f M rows/s", ns / 1e9, n / ns * 1e3 }'), ${R_KB} KiB peak, $status"
}

started=$(date -u '+%Y-%m-%d %H:%M UTC')
say "dataset.sh: $started, $customers customers, $reps rounds, targets $targets"
file=$(scaled_file "$customers")
seed=$(python3 -c 'import sys, tomllib; print(tomllib.load(open(sys.argv[1], "rb")).get("seed", 1))' "$file")

# The row counts the data set makes (the same for every target and thread count: the file
# has a seed), its files checked value by value once, and the databases' schema it creates
# for the independent runs.
say "dataset.sh: a first data set run into files, checked value by value"
run_dataset files all "$file"
[ "$R_STATUS" = ok ] || { say "dataset.sh: the first data set run failed"; exit 1; }
counts=$R_COUNTS
total=$(sum_counts "$counts")
# shellcheck disable=SC2086
python3 "$bench_dir/check/check_dataset.py" "$file" "$work/out" $counts >/dev/null ||
  { say "dataset.sh: the data set's files are not sound"; exit 1; }
say "dataset.sh: rows $counts (total $total)"
load_plain "$file" "$counts"
# The schema is the same at any size: taken from a small data set.
schema_file=$(scaled_file 100)
if want sqlite; then
  run_dataset sqlite all "$schema_file"
  [ "$R_STATUS" = ok ] || { say "dataset.sh: a data set run into SQLite failed"; exit 1; }
  sqlite3 "$work/shop.db" .schema >"$work/schema-sqlite.sql"
fi
if want postgres; then
  pg_drop
  pg_foreign_keys=""
  run_dataset postgres all "$schema_file"
  pg_foreign_keys=$(pg -c "SELECT count(*) FROM pg_constraint WHERE contype = 'f'")
  [ "$R_STATUS" = ok ] && ((pg_foreign_keys > 0)) ||
    { say "dataset.sh: a data set run into PostgreSQL failed ($R_STATUS, $pg_foreign_keys foreign keys)"; exit 1; }
  dump_tables=()
  for t in "${tables[@]}"; do dump_tables+=(-t "\"$t\""); done
  "$pg_dump_bin" --schema-only --no-owner --no-privileges "${dump_tables[@]}" "$conninfo" >"$work/schema-postgres.sql"
  # The data set adds each table's keys after its rows; the independent runs do the same:
  # the tables before, the keys (pg_dump's ALTER TABLE ... ADD CONSTRAINT) after, timed.
  awk -v pre="$work/schema-postgres-tables.sql" -v post="$work/schema-postgres-keys.sql" '
    /^CREATE TABLE/ { body = 1 }
    /^ALTER TABLE ONLY/ { keys = 1 }
    { if (!body) { print > pre; print > post } else if (keys) print > post; else print > pre }' \
    "$work/schema-postgres.sql"
  grep -q 'FOREIGN KEY' "$work/schema-postgres-keys.sql" ||
    { say "dataset.sh: no foreign keys in the schema PostgreSQL holds after the data set run"; exit 1; }
fi

for ((round = 1; round <= reps; round++)); do
  # Alternate which mode runs first, so that neither always meets a warmer machine.
  modes=(dataset independent)
  ((round % 2 == 0)) && modes=(independent dataset)
  for target in "${target_list[@]}"; do
    for threads in 1 all; do
      for mode in "${modes[@]}"; do
        if [ "$mode" = dataset ]; then run_dataset "$target" "$threads" "$file"; else run_independent "$target" "$threads"; fi
        record "$target" "$threads" "$mode" "$round"
      done
    done
  done
done
fresh_target files
fresh_target sqlite
want postgres && pg_drop

# Memory at --memory-scale times the customers (into files; memory must not grow with rows).
memory_line=""
if ((memory_scale > 0)); then
  big=$((customers * memory_scale))
  say "dataset.sh: data set of $big customers into files, for its peak memory"
  big_file=$(scaled_file "$big")
  for threads in $memory_threads; do
    run_dataset files "$threads" "$big_file"
    big_counts=$R_COUNTS
    big_total=$(sum_counts "$big_counts")
    status=$R_STATUS
    # Every table made per parent row holds about as many rows per customer as at 1x.
    if [ "$status" = ok ] && ! awk -v a="$big_total" -v b="$total" -v k="$memory_scale" 'BEGIN { r = a / (b * k); exit !(r > 0.98 && r < 1.02) }'; then
      status=bad-counts
      say "  $big customers: rows $big_counts, not about $memory_scale times $counts"
    fi
    [ "$status" = ok ] || failures=$((failures + 1))
    printf '%s\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%s\n' files "$threads" "dataset-x$memory_scale" 0 "$big_total" "$R_NS" "$R_KB" "$R_CPU" "$status" >>"$results"
    say "  $big customers threads=$threads: $big_total rows, $(awk -v n="$big_total" -v ns="$R_NS" 'BEGIN { printf "%.3f s, %.2f M rows/s", ns / 1e9, n / ns * 1e3 }'), ${R_KB} KiB peak, $status"
    fresh_target files
  done
fi

# Instructions per row under callgrind: the difference of two sizes over their difference in
# rows (what a run costs once, at start and end, drops out).
callgrind_tsv="$work/callgrind.tsv"
printf 'mode\tcustomers\trows\tinstructions\n' >"$callgrind_tsv"
callgrind_ir() { # prints the instructions of the callgrind output file $1
  awk '/^(summary|totals):/ { print $2; exit }' "$1"
}
cg() { valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>"$work/cg.err"; callgrind_ir "$work/cg.out"; }
for size in "${callgrind_sizes[@]}"; do
  say "dataset.sh: callgrind, $size customers"
  cg_file=$(scaled_file "$size")
  fresh_target files
  ir=$(cg "$qvrn_bin" --dataset "$cg_file" -o "$work/out" --quiet --threads 1) ||
    { say "dataset.sh: the data set run under callgrind failed: $(tail -n 3 "$work/cg.err")"; exit 1; }
  cg_counts=$(file_counts "$work/out")
  # shellcheck disable=SC2086
  python3 "$bench_dir/check/check_dataset.py" "$cg_file" "$work/out" $cg_counts >/dev/null ||
    { say "dataset.sh: the data set's files under callgrind are not sound"; exit 1; }
  printf 'dataset\t%d\t%d\t%d\n' "$size" "$(sum_counts "$cg_counts")" "$ir" >>"$callgrind_tsv"
  load_plain "$cg_file" "$cg_counts"
  fresh_target files
  ir=0
  for ((i = 0; i < ${#PLAIN_NAMES[@]}; i++)); do
    declare -n plain_args="PLAIN_ARGS_$i"
    one=$(cg "$qvrn_bin" -n "${PLAIN_ROWS[$i]}" "${plain_args[@]}" --seed "$seed" -o "$work/out/${PLAIN_NAMES[$i]}.csv" --quiet --threads 1) ||
      { say "dataset.sh: an independent run under callgrind failed: $(tail -n 3 "$work/cg.err")"; exit 1; }
    unset -n plain_args
    ir=$((ir + one))
  done
  [ "$(file_counts "$work/out")" = "$cg_counts" ] || { say "dataset.sh: independent runs under callgrind: rows $(file_counts "$work/out"), expected $cg_counts"; exit 1; }
  printf 'independent\t%d\t%d\t%d\n' "$size" "$(sum_counts "$cg_counts")" "$ir" >>"$callgrind_tsv"
  fresh_target files
done
rm -f "$work/cg.out"

versions="$("$qvrn_bin" --version | head -n 1) ($(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')), sqlite3 $(sqlite3 --version | cut -d' ' -f1)"
want postgres && versions+=", $(pg -c 'SHOW server_version' | sed 's/^/PostgreSQL /')"
{
  echo "Date: $started to $(date -u '+%H:%M UTC')"
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Versions: $versions"
  echo "Data set: examples/shop.toml with $customers customers: $counts; $reps rounds, medians"
  echo
  python3 - "$results" "$callgrind_tsv" <<'EOF'
import csv, statistics, sys
runs, failed = {}, []
for r in csv.DictReader(open(sys.argv[1], newline=""), delimiter="\t"):
    if r["status"] != "ok":
        failed.append("%s %s threads=%s round %s: %s" % (r["mode"], r["target"], r["threads"], r["round"], r["status"]))
        continue
    runs.setdefault((r["target"], r["threads"], r["mode"]), []).append(
        (int(r["rows"]), int(r["ns"]), int(r["peak_kb"]), r["round"], int(r["cpu_ms"])))
names = {"files": "files (-o DIR)", "sqlite": "SQLite", "postgres": "PostgreSQL"}
threads = {"1": "1 thread", "all": "all cores"}
rate = lambda v: statistics.median(n / ns * 1e9 for n, ns, *_ in v)
cpu = lambda v: statistics.median(x[4] for x in v)
print("| Into | Threads | data set rows/s | independent rows/s | data set / independent | pairs (min to max) | qvrn CPU time, independent / data set | data set peak memory |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
for target in ("files", "sqlite", "postgres"):
    for t in ("1", "all"):
        d, i = runs.get((target, t, "dataset")), runs.get((target, t, "independent"))
        if not d or not i:
            continue
        by_round = {x[3]: x[0] / x[1] for x in i}
        pairs = sorted((x[0] / x[1]) / by_round[x[3]] for x in d if x[3] in by_round)
        print("| %s | %s | %.2f M | %.2f M | %.2f | %.2f to %.2f | %.2f | %.1f MiB |" % (
            names[target], threads[t], rate(d) / 1e6, rate(i) / 1e6, rate(d) / rate(i),
            pairs[0], pairs[-1], cpu(i) / max(cpu(d), 1), max(x[2] for x in d) / 1024))
print()
for t in ("1", "all"):
    small = runs.get(("files", t, "dataset"))
    big = [v for k, v in runs.items() if k[0] == "files" and k[1] == t and k[2].startswith("dataset-x")]
    if small and big:
        s, b = max(x[2] for x in small) / 1024, max(x[2] for x in big[0]) / 1024
        print("Peak memory of the data set into files, %s: %.1f MiB at %d rows, %.1f MiB at %d rows (%+.1f MiB)" % (
            threads[t], s, small[0][0], b, big[0][0][0], b - s))
cg = {}
for r in csv.DictReader(open(sys.argv[2], newline=""), delimiter="\t"):
    cg.setdefault(r["mode"], []).append((int(r["rows"]), int(r["instructions"]), int(r["customers"])))
if cg:
    print()
    print("Instructions per row (callgrind, --threads 1, into files, %d and %d customers):" % (
        cg["dataset"][0][2], cg["dataset"][1][2]))
    per = {}
    for mode in ("dataset", "independent"):
        (n1, i1, _), (n2, i2, _) = cg[mode]
        per[mode] = (i2 - i1) / (n2 - n1)
        print("  %s: %.0f (%d rows: %d, %d rows: %d)" % (mode, per[mode], n1, i1, n2, i2))
    print("  data set / independent: %.2f" % (per["dataset"] / per["independent"]))
if failed:
    print("\nFailed runs (not counted): " + "; ".join(failed))
EOF
} | tee "$work/summary.txt"

if ((failures > 0)); then
  say "dataset.sh: $failures run(s) failed or made wrong rows; see $results"
  exit 1
fi
