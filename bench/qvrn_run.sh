#!/usr/bin/env bash
# Whole runs of qvrn on the window's two default columns (W1: Column1=[0-9]{6},
# Column2=[A-Z]{5,10}, quoted, header, CR LF): rows/s and peak memory for 10,000,000 rows to a
# file, peak memory for a tenth of that to a file (memory must not grow with the row count) and
# for 1,000,000 rows to standard output. Every output is checked.
#
#   bench/qvrn_run.sh [--rows N] [--stdout-rows N] [--reps R] [--no-build]
#
# QVRN=/path/to/qvrn measures another build than build/qvrn.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

rows=10000000
stdout_rows=1000000
reps=3
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --stdout-rows) stdout_rows=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --no-build) build=no-build; shift ;;
    -h | --help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) say "qvrn_run.sh: unknown option $1"; exit 2 ;;
  esac
done
for n in "$rows" "$stdout_rows" "$reps"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { say "qvrn_run.sh: not a positive number: $n"; exit 2; }
done
small_rows=$((rows / 10 > 0 ? rows / 10 : 1))

need_tools
find_qvrn "$build"
[ -n "$qvrn_bin" ] || exit 1

results="$out_dir/qvrn_run.tsv"
printf 'case\trows\tns\tpeak_kb\tstatus\n' >"$results"
failures=0
file="$out_dir/qvrn-whole.csv"

# run_case NAME ROWS DESTINATION: DESTINATION "file" writes with -o, "stdout" through
# standard output redirected to the same file.
run_case() {
  local name=$1 n=$2 dest=$3 status=ok
  rm -f "$file"
  sync
  if [ "$dest" = file ]; then
    make_cmd qvrn W1 "$n" "$file"
    measure "${CMD[@]}"
  else
    make_cmd qvrn W1 "$n" -
    STDOUT_TO="$file" measure "${CMD[@]}"
  fi
  if [ "$M_RC" -ne 0 ]; then
    status="exit-$M_RC"
    say "  $name: exit status $M_RC: $(head -c 300 "$out_dir/last.err")"
  elif ! check_output W1 "$n" "$file"; then
    status=bad-output
  fi
  [ "$status" = ok ] || failures=$((failures + 1))
  printf '%s\t%d\t%d\t%s\t%s\n' "$name" "$n" "$M_NS" "$M_KB" "$status" >>"$results"
  say "  $name: $(awk -v n="$n" -v ns="$M_NS" 'BEGIN { printf "%.3f s, %.2f M rows/s", ns / 1e9, n / ns * 1e3 }'), ${M_KB} KiB peak, $status"
  rm -f "$file"
}

say "qvrn_run.sh: $qvrn_bin, $reps rounds"
for ((round = 1; round <= reps; round++)); do
  run_case file-large "$rows" file
  run_case file-small "$small_rows" file
  run_case stdout "$stdout_rows" stdout
done

python3 - "$results" <<'EOF' | tee "$out_dir/qvrn_run.txt"
import csv, statistics, sys
runs = {}
failed = []
for r in csv.DictReader(open(sys.argv[1], newline=""), delimiter="\t"):
    if r["status"] != "ok":
        failed.append("%s: %s" % (r["case"], r["status"]))
        continue
    runs.setdefault(r["case"], []).append((int(r["rows"]), int(r["ns"]), int(r["peak_kb"])))
labels = {"file-large": "to a file", "file-small": "to a file", "stdout": "to standard output"}
print("| qvrn, two default columns | Rows | Runs | Median rows/s | Peak memory |")
print("|---|---:|---:|---:|---:|")
for case in ("file-large", "file-small", "stdout"):
    if case not in runs:
        continue
    v = runs[case]
    rate = statistics.median(n / ns * 1e9 for n, ns, _ in v)
    print("| %s | %d | %d | %.2f M | %.1f MB |" % (labels[case], v[0][0], len(v), rate / 1e6,
                                                   max(k for *_, k in v) * 1024 / 1e6))
print()
if "file-large" in runs:
    rate = statistics.median(n / ns * 1e9 for n, ns, _ in runs["file-large"])
    peak = max(k for *_, k in runs["file-large"]) * 1024 / 1e6
    print("Target 5 M rows/s to a file: %.2f M -> %s" % (rate / 1e6, "met" if rate >= 5e6 else "NOT met"))
    print("Target below 20 MB in file mode: %.1f MB -> %s" % (peak, "met" if peak < 20 else "NOT met"))
    if "file-small" in runs:
        small = max(k for *_, k in runs["file-small"]) * 1024 / 1e6
        print("Peak memory at %d rows %.1f MB, at %d rows %.1f MB (growth %+.1f MB)" % (
            runs["file-small"][0][0], small, runs["file-large"][0][0], peak, peak - small))
if failed:
    print("\nFailed runs (not counted): " + "; ".join(failed))
EOF

if ((failures > 0)); then
  say "qvrn_run.sh: $failures run(s) failed or wrote bad output; see $results"
  exit 1
fi
