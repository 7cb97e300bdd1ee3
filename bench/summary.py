#!/usr/bin/env python3
"""Summarises bench/run's results.tsv: medians of rows/s per program and workload, the ratios
qvrn/peer and qvrn/floor, peak memory, and the targets. Only runs whose output passed the
check count; failed runs are listed.

usage: summary.py results.tsv
"""

import csv
import statistics
import sys

ORDER = ["qvrn", "floor", "faker", "randexp"]
# Workload -> (rows/s target, share of the floor that also meets it)
TARGETS = {"W1": (10e6, 0.3), "W2": (4e6, 0.3), "W3": (2e6, None)}
MEMORY_TARGET_KB = 20 * 1000  # 20 MB


def fmt_rate(r):
    return "%.2f M" % (r / 1e6) if r >= 1e5 else "%.3f M" % (r / 1e6)


def main(path):
    runs = {}
    failed = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            key = (row["workload"], row["program"])
            if row["status"] != "ok":
                failed.append("%s %s round %s: %s" % (row["program"], row["workload"],
                                                      row["round"], row["status"]))
                continue
            rows, ns, kb = int(row["rows"]), int(row["ns"]), int(row["peak_kb"])
            runs.setdefault(key, []).append((rows / ns * 1e9, ns / 1e9, rows, kb))

    median = {k: statistics.median(r for r, _, _, _ in v) for k, v in runs.items()}
    print("| Workload | Program | Rows per run | Runs | Median rows/s | Median time | "
          "Peak memory | qvrn / program |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for w in sorted({w for w, _ in runs}):
        q = median.get((w, "qvrn"))
        for p in sorted({p for ww, p in runs if ww == w},
                        key=lambda p: ORDER.index(p) if p in ORDER else 99):
            v = runs[(w, p)]
            ratio = "%.2f" % (q / median[(w, p)]) if q and p != "qvrn" else ""
            print("| %s | %s | %d | %d | %s | %.3f s | %.1f MiB | %s |" % (
                w, p, v[0][2], len(v), fmt_rate(median[(w, p)]),
                statistics.median(s for _, s, _, _ in v), max(k for *_, k in v) / 1024, ratio))
    print()
    for w, (target, share) in TARGETS.items():
        q = median.get((w, "qvrn"))
        if q is None:
            continue
        floor = median.get((w, "floor"))
        line = "%s: qvrn %s rows/s against a target of %s" % (w, fmt_rate(q), fmt_rate(target))
        if share and floor:
            line += " or %.1f of the floor (%s); reached: %.2f of the floor" % (
                share, fmt_rate(share * floor), q / floor)
        met = q >= target or bool(share and floor and q >= share * floor)
        rows = runs[(w, "qvrn")][0][2]
        # Start-up weighs on short runs: the targets are set for 10,000,000 rows.
        note = "" if rows >= 10_000_000 else " (targets are for 10,000,000 rows; this run: %d)" % rows
        print(line + (" -> met" if met else " -> NOT met") + note)
        peak = max(k for *_, k in runs[(w, "qvrn")])
        print("%s: qvrn peak memory %.1f MB against a limit of 20 MB -> %s" % (
            w, peak * 1024 / 1e6, "met" if peak < MEMORY_TARGET_KB * 1000 / 1024 else "NOT met"))
    if failed:
        print()
        print("Failed runs (not counted): " + "; ".join(failed))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
