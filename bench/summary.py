#!/usr/bin/env python3
"""Summarises bench/run's results.tsv: medians of rows/s per program and workload, the ratios of
one-thread qvrn ("qvrn") and all-thread qvrn ("qvrn-mt") to every other program, peak memory,
and the targets. Only runs whose output passed the check count; failed runs are listed.

usage: summary.py results.tsv
"""

import csv
import statistics
import sys

ORDER = ["qvrn", "qvrn-mt", "floor", "faker", "randexp"]
# One thread: workload -> (share of its native floor, rows/s); either may be None.
ONE_THREAD_TARGETS = {"W1": (0.6, None), "W2": (0.5, None), "W4": (0.5, None)}
# All threads: workload -> (share of the one-thread floor, share of one-thread qvrn).
ALL_THREAD_TARGETS = {"W1": (1.1, None)}
MEMORY_LIMIT_KB = 32 * 1024  # 32 MiB, any row count and thread count
TARGET_ROWS = 10_000_000


def fmt_rate(r):
    return "%.2f M" % (r / 1e6) if r >= 1e5 else "%.3f M" % (r / 1e6)


def verdict(met):
    return "met" if met else "NOT met"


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
    peak = {k: max(kb for *_, kb in v) for k, v in runs.items()}
    print("| Workload | Program | Rows per run | Runs | Median rows/s | Median time | "
          "Peak memory | qvrn (1 thread) / program | qvrn-mt (all threads) / program |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    workloads = sorted({w for w, _ in runs})
    for w in workloads:
        one, mt = median.get((w, "qvrn")), median.get((w, "qvrn-mt"))
        for p in sorted({p for ww, p in runs if ww == w},
                        key=lambda p: ORDER.index(p) if p in ORDER else 99):
            v, m = runs[(w, p)], median[(w, p)]
            ratio_one = "%.2f" % (one / m) if one and p != "qvrn" else ""
            ratio_mt = "%.2f" % (mt / m) if mt and p != "qvrn-mt" else ""
            print("| %s | %s | %d | %d | %s | %.3f s | %.1f MiB | %s | %s |" % (
                w, p, v[0][2], len(v), fmt_rate(m), statistics.median(s for _, s, _, _ in v),
                peak[(w, p)] / 1024, ratio_one, ratio_mt))

    print()
    short = sorted({v[0][2] for (w, p), v in runs.items() if p.startswith("qvrn")
                    and v[0][2] < TARGET_ROWS})
    if short:
        # Start-up weighs on short runs: the targets are set for 10,000,000 rows.
        print("Targets are for %d rows; this run: %s" % (TARGET_ROWS, ", ".join(map(str, short))))
    for w in workloads:
        one, mt = median.get((w, "qvrn")), median.get((w, "qvrn-mt"))
        floor = median.get((w, "floor"))
        share, rate = ONE_THREAD_TARGETS.get(w, (None, None))
        if one is not None:
            line = "%s: qvrn, 1 thread: %s rows/s" % (w, fmt_rate(one))
            checks = []
            if rate:
                line += " (target %s)" % fmt_rate(rate)
                checks.append(one >= rate)
            if floor:
                line += "; %.2f of the native floor" % (one / floor)
                if share:
                    line += " (target %.2f)" % share
                    checks.append(one >= share * floor)
            elif share:
                line += "; the floor was not measured (target %.2f of it)" % share
            print(line + (" -> " + verdict(all(checks)) if checks else ""))
        if mt is not None:
            floor_share, qvrn_share = ALL_THREAD_TARGETS.get(w, (None, None))
            line = "%s: qvrn-mt, all threads: %s rows/s" % (w, fmt_rate(mt))
            checks = []
            if floor:
                line += "; %.2f of the one-thread floor" % (mt / floor)
                if floor_share:
                    line += " (target %.2f)" % floor_share
                    checks.append(mt >= floor_share * floor)
            if one:
                line += "; %.2f of one-thread qvrn" % (mt / one)
                if qvrn_share:
                    line += " (target %.2f)" % qvrn_share
                    checks.append(mt >= qvrn_share * one)
            print(line + (" -> " + verdict(all(checks)) if checks else ""))
        memory = [(p, peak[(w, p)]) for p in ("qvrn", "qvrn-mt") if (w, p) in peak]
        if memory:
            print("%s: peak memory %s (limit %d MiB) -> %s" % (
                w, ", ".join("%s %.1f MiB" % (p, kb / 1024) for p, kb in memory),
                MEMORY_LIMIT_KB // 1024, verdict(all(kb < MEMORY_LIMIT_KB for _, kb in memory))))
    if failed:
        print()
        print("Failed runs (not counted): " + "; ".join(failed))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
