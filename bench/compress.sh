#!/usr/bin/env bash
# Compressed file outputs: MB/s of uncompressed output written to a plain file, a .gz and a .zst
# file, on one thread (--threads 1) and on every core (the default), with the compressed size.
# Every compressed file is decompressed by gzip or zstd and compared with the plain file.
#
#   bench/compress.sh [--workload W1|W2|W3|W4] [--rows N] [--reps R] [--no-build]
#
# Medians of R rounds; MB is 10^6 bytes of the plain output. QVRN=/path/to/qvrn measures
# another build than build/qvrn.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

workload=W2
rows=5000000
reps=3
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --workload) workload=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --no-build) build=no-build; shift ;;
    -h | --help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) say "compress.sh: unknown option $1"; exit 2 ;;
  esac
done
for n in "$rows" "$reps"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { say "compress.sh: not a positive number: $n"; exit 2; }
done
for tool in gzip zstd; do
  command -v "$tool" >/dev/null 2>&1 || { say "compress.sh: $tool is missing (apt-get install $tool)"; exit 1; }
done

find_qvrn "$build"
[ -n "$qvrn_bin" ] || exit 1
need_rotate

results="$out_dir/compress.tsv"
printf 'threads\toutput\tround\tns\tbytes\n' >"$results"
plain="$out_dir/compress-plain.csv"
failures=0

# run_round PROG ENDING ROUND: one run to a file of that ending, checked against the plain file.
run_round() {
  local prog=$1 ending=$2 round=$3 file="$out_dir/compress-out.csv$2"
  rm -f "$file"
  make_cmd "$prog" "$workload" "$rows" "$file"
  CMD+=(--seed 7)  # the same rows in every run, so each output can be held against the plain one
  sync
  measure "${CMD[@]}"
  if [ "$M_RC" -ne 0 ]; then
    say "  $prog $ending: exit status $M_RC: $(head -c 300 "$out_dir/last.err")"
    failures=$((failures + 1))
    return
  fi
  case "$ending" in
    "") [ -f "$plain" ] || cp "$file" "$plain" ;;
    .gz) gzip -dc "$file" | cmp -s - "$plain" || { say "  .gz differs from the plain output"; failures=$((failures + 1)); } ;;
    .zst) zstd -qdc "$file" | cmp -s - "$plain" || { say "  .zst differs from the plain output"; failures=$((failures + 1)); } ;;
  esac
  printf '%s\t%s\t%s\t%s\t%s\n' "$prog" "${ending:-plain}" "$round" "$M_NS" "$(stat -c %s "$file")" >>"$results"
}

rm -f "$plain"
say "bench: $workload, $rows rows, $reps rounds, $(nproc) cores"
for round in $(seq 1 "$reps"); do
  for prog in qvrn qvrn-mt; do
    for ending in "" .gz .zst; do
      run_round "$prog" "$ending" "$round"
    done
  done
done
rm -f "$out_dir"/compress-out.csv*

python3 - "$results" "$(stat -c %s "$plain")" <<'EOF'
import csv, statistics, sys
rows = list(csv.DictReader(open(sys.argv[1]), delimiter="\t"))
plain = int(sys.argv[2])
print("%-10s %-6s %10s %12s %8s" % ("threads", "output", "MB/s", "bytes", "ratio"))
for prog, label in (("qvrn", "1"), ("qvrn-mt", "all")):
    for out in ("plain", ".gz", ".zst"):
        got = [r for r in rows if r["threads"] == prog and r["output"] == out]
        if not got:
            continue
        ns = statistics.median(int(r["ns"]) for r in got)
        size = int(got[-1]["bytes"])
        print("%-10s %-6s %10.1f %12d %8.3f" % (label, out, plain / 1e6 / (ns / 1e9), size, size / plain))
EOF
rm -f "$plain"
[ "$failures" -eq 0 ] || { say "bench: $failures failed runs or outputs"; exit 1; }
