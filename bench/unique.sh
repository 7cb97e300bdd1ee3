#!/usr/bin/env bash
# Unique values at scale: a %%UNIQUE%% e-mail column made in N parts on T threads, the parts
# joined and sorted, every value checked to be there once; and what the column costs against
# the same pattern drawn freely: wall time (median of R rounds), callgrind instructions per
# row (--threads 1, the difference of two row counts) and peak memory at the full and a tenth
# of the row count (nothing is stored, so it must not grow).
#
#   bench/unique.sh [--rows N] [--parts P] [--threads T] [--reps R] [--callgrind A,B] [--no-build]
#
# Defaults: 10,000,000 rows in 4 parts on 3 threads, 3 rounds, --callgrind 100000,200000
# (0 leaves it out). QVRN=/path/to/qvrn measures another build than build/qvrn.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

rows=10000000
parts=4
threads=3
reps=3
callgrind=100000,200000
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --parts) parts=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --callgrind) callgrind=$2; shift 2 ;;
    --no-build) build=no-build; shift ;;
    *) say "unique.sh: unknown option $1"; exit 2 ;;
  esac
done
for n in "$rows" "$parts" "$threads" "$reps"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { say "unique.sh: not a positive number: $n"; exit 2; }
done
find_qvrn "$build"
[ -n "$qvrn_bin" ] || exit 1
if [ "$callgrind" != 0 ] && ! command -v valgrind >/dev/null 2>&1; then
  say "unique.sh: valgrind missing; installing"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq valgrind
fi

work="$out_dir/unique"
rm -rf "$work"
mkdir -p "$work"
pattern='[a-z]{5,8}[0-9]{3}@example\.com'
unique=(-c "email=$pattern%%UNIQUE%%")
free=(-c "email=$pattern")

# 1. Every value once: the parts joined in order, sorted, no line twice.
say "unique.sh: $rows rows in $parts parts on $threads threads"
: >"$work/joined.txt"
for ((k = 1; k <= parts; k++)); do
  "$qvrn_bin" --quiet --seed 7 -n "$rows" "${unique[@]}" --no-header --no-quote --eol unix \
    --threads "$threads" --part "$k/$parts" >>"$work/joined.txt"
done
lines=$(wc -l <"$work/joined.txt")
[ "$lines" -eq "$rows" ] || { say "unique.sh: $lines lines, expected $rows"; exit 1; }
dups=$(LC_ALL=C sort -S 25% "$work/joined.txt" | LC_ALL=C uniq -d | wc -l)
whole=$("$qvrn_bin" --quiet --seed 7 -n "$rows" "${unique[@]}" --no-header --no-quote --eol unix \
  --threads "$threads" | md5sum | cut -d' ' -f1)
joined=$(md5sum <"$work/joined.txt" | cut -d' ' -f1)
rm -f "$work/joined.txt"
echo "Rows: $rows; values seen twice: $dups; parts joined equal the whole run: $([ "$whole" = "$joined" ] && echo yes || echo NO)"
[ "$dups" -eq 0 ] && [ "$whole" = "$joined" ] || exit 1

# 2. Time and memory, unique against free, into /dev/null.
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
time_of() { # label, rows, threads, columns...
  local n=$2 t=$3
  shift 3
  local times=() k
  for ((k = 0; k < reps; k++)); do
    measure "$qvrn_bin" --quiet --seed 7 -n "$n" "$@" --threads "$t" -o /dev/null
    [ "$M_RC" -eq 0 ] || { cat "$out_dir/last.err" >&2; exit 1; }
    times+=("$M_NS")
  done
  R_NS=$(printf '%s\n' "${times[@]}" | median)
  R_KB=$M_KB
}
echo
echo "| Column | Threads | rows/s | unique / free time | peak memory ($rows rows) | peak memory ($((rows / 10)) rows) |"
echo "|---|---|---:|---:|---:|---:|"
for t in 1 "$threads"; do
  time_of free "$rows" "$t" "${free[@]}"
  free_ns=$R_NS free_kb=$R_KB
  time_of free "$((rows / 10))" "$t" "${free[@]}"
  free_small_kb=$R_KB
  time_of unique "$rows" "$t" "${unique[@]}"
  unique_ns=$R_NS unique_kb=$R_KB
  time_of unique "$((rows / 10))" "$t" "${unique[@]}"
  unique_small_kb=$R_KB
  rate() { awk -v n="$rows" -v ns="$1" 'BEGIN {printf "%.2f M", n / (ns / 1e9) / 1e6}'; }
  mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }
  echo "| free | $t | $(rate "$free_ns") | | $(mib "$free_kb") | $(mib "$free_small_kb") |"
  echo "| %%UNIQUE%% | $t | $(rate "$unique_ns") | $(awk -v a="$unique_ns" -v b="$free_ns" 'BEGIN {printf "%.2f", a / b}') | $(mib "$unique_kb") | $(mib "$unique_small_kb") |"
done

# 3. Instructions per row, one thread: the difference of two row counts.
if [ "$callgrind" != 0 ]; then
  small=${callgrind%,*} large=${callgrind#*,}
  instructions() { # rows, columns...
    local n=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$qvrn_bin" --quiet --seed 7 \
      -n "$n" "$@" --threads 1 -o /dev/null 2>"$work/cg.err"
    awk '/^summary:/ {print $2}' "$work/cg.out"
  }
  per_row() {
    local a b
    a=$(instructions "$small" "$@")
    b=$(instructions "$large" "$@")
    echo $(((b - a) / (large - small)))
  }
  free_ir=$(per_row "${free[@]}")
  unique_ir=$(per_row "${unique[@]}")
  echo
  echo "Instructions per row (callgrind, 1 thread, $large - $small rows): free $free_ir, %%UNIQUE%% $unique_ir, ratio $(awk -v a="$unique_ir" -v b="$free_ir" 'BEGIN {printf "%.2f", a / b}')"
fi
