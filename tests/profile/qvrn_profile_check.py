#!/usr/bin/env python3
"""Checks `qvrn --profile=json` against figures computed here, independently, from the rows
the same seeded run writes as JSON Lines: row and NULL counts, distinct values, lengths,
shortest and longest values, what the values read as, min and max, every histogram bin and
the most frequent values.

    qvrn_profile_check.py path/to/qvrn
"""
import bisect
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
from datetime import date, time
from decimal import Decimal

ROWS = 120000
SEED = "42"
COLUMNS = [
    "id=%%ROW%%",
    r"amount=[1-9][0-9]{0,4}\.[0-9]{2}",
    "price=%%NUM:0.00,999.99%%",
    "code=%%NULL:20%%[A-Z]{2}[0-9]{0,3}",
    "city=%%LIST:cities%%",
    "word=(a|b|c|dd|eee)x{0,2}",
    "day=%%DATE:2020-01-01,2024-12-31%%",
    "moment=%%DATETIME:2023-01-01 00:00:00,2023-03-31 23:59:59%%",
    "clock=%%TIME:08:00:00,17:30:00%%",
    "mixed=(12|4.5|-3|x)",
    "gone=%%NULL:100%%x",
]
EXACT_DISTINCT = 65536
TOP_COUNTERS = 1024

NUMBER = re.compile(r"[+-]?[0-9]+(\.[0-9]+)?")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def qvrn(binary, *args):
    command = [binary, "-n", str(ROWS), "--seed", SEED, "--quiet"]
    for c in COLUMNS:
        command += ["-c", c]
    result = subprocess.run(command + list(args), capture_output=True)
    if result.returncode != 0:
        sys.exit("qvrn %s failed: %s" % (" ".join(args), result.stderr.decode()))
    return result.stdout.decode("utf-8")


def significant_digits(text):
    digits = text.lstrip("+-").replace(".", "").lstrip("0")
    return len(digits)


def read(value):
    """(kind, comparable position on the value's line) or ("text", None)."""
    if NUMBER.fullmatch(value) and significant_digits(value) <= 38:
        return "number", Decimal(value)
    try:
        if len(value) == 10 and value[4] == "-":
            d = date.fromisoformat(value)
            return "date", Decimal(d.toordinal() - 1)
        if len(value) == 19 and value[10] in " T" and value[4] == "-":
            d, t = date.fromisoformat(value[:10]), time.fromisoformat(value[11:])
            return "datetime", Decimal((d.toordinal() - 1) * 86400 + t.hour * 3600 + t.minute * 60 + t.second)
        if len(value) == 8 and value[2] == ":":
            t = time.fromisoformat(value)
            return "time", Decimal(t.hour * 3600 + t.minute * 60 + t.second)
    except ValueError:
        pass
    return "text", None


def edge(kind, text):
    """A bin edge as a position on the same line as read() gives."""
    if kind == "date":
        return Decimal(date.fromisoformat(text).toordinal() - 1)
    if kind == "datetime":
        if len(text) == 10:
            text += " 00:00:00"
        d, t = text.split(" ")
        h, m, s = (int(x) for x in t.split(":"))
        return Decimal((date.fromisoformat(d).toordinal() - 1) * 86400 + h * 3600 + m * 60 + s)
    if kind == "time":
        h, m, s = (int(x) for x in text.split(":"))
        return Decimal(h * 3600 + m * 60 + s)
    return Decimal(text)


def column_kind(reads):
    kinds = set()
    for k, _ in reads:
        kinds.add("datetime" if k == "date" and "datetime" in kinds else k)
        if "datetime" in kinds:
            kinds.discard("date")
        if len(kinds) > 1:
            return "text"
    if not kinds:
        return "null"
    return kinds.pop()


def check_column(name, values, got):
    rows = len(values)
    present = [v for v in values if v is not None]
    check(got["rows"] == rows, "%s: rows %s, not %d" % (name, got["rows"], rows))
    check(got["nulls"] == rows - len(present), "%s: nulls %s, not %d" % (name, got["nulls"], rows - len(present)))
    distinct = len(set(present))
    if got["distinctExact"]:
        check(distinct <= EXACT_DISTINCT and got["distinct"] == distinct,
              "%s: distinct %s exact, not %d" % (name, got["distinct"], distinct))
    else:
        check(distinct > EXACT_DISTINCT and abs(got["distinct"] - distinct) <= 0.04 * distinct,
              "%s: distinct estimate %s, actual %d" % (name, got["distinct"], distinct))
    reads = [read(v) for v in present]
    kind = column_kind(reads)
    check(got["kind"] == kind, "%s: kind %s, not %s" % (name, got["kind"], kind))
    if not present:
        check("histogram" not in got and "minLength" not in got, "%s: figures of no values" % name)
        return
    lengths = [len(v) for v in present]
    shortest, longest = min(lengths), max(lengths)
    check(got["minLength"] == shortest and got["maxLength"] == longest,
          "%s: lengths %s..%s, not %d..%d" % (name, got["minLength"], got["maxLength"], shortest, longest))
    check(got["shortest"] == next(v for v in present if len(v) == shortest), "%s: shortest" % name)
    check(got["longest"] == next(v for v in present if len(v) == longest), "%s: longest" % name)

    # Histogram: equal-width bins covering every value, each count the values in [from, to).
    if kind == "text":
        positions = [Decimal(n) for n in lengths]
        check(got["histogram"]["of"] == "lengths", "%s: histogram of lengths" % name)
        edge_kind = "number"
    else:
        # A date among moments is its midnight.
        positions = [p * 86400 if k == "date" and kind == "datetime" else p for k, p in reads]
        check(got["histogram"]["of"] == "values", "%s: histogram of values" % name)
        edge_kind = kind
        low = min(range(len(present)), key=lambda i: positions[i])
        high = max(range(len(present)), key=lambda i: positions[i])
        check(got["min"] == present[low], "%s: min %s, not %s" % (name, got["min"], present[low]))
        check(got["max"] == present[high], "%s: max %s, not %s" % (name, got["max"], present[high]))
    bins = got["histogram"]["bins"]
    check(0 < len(bins) <= 20, "%s: %d bins" % (name, len(bins)))
    edges = [(edge(edge_kind, b["from"]), edge(edge_kind, b["to"])) for b in bins]
    widths = {hi - lo for lo, hi in edges}
    check(len(widths) == 1, "%s: bins of unequal width %s" % (name, widths))
    check(all(edges[i][1] == edges[i + 1][0] for i in range(len(edges) - 1)), "%s: bins not consecutive" % name)
    positions.sort()
    for (lo, hi), b in zip(edges, bins):
        actual = bisect.bisect_left(positions, hi) - bisect.bisect_left(positions, lo)
        check(b["count"] == actual, "%s: bin %s..%s holds %d, not %d" % (name, b["from"], b["to"], b["count"], actual))
    check(sum(b["count"] for b in bins) == len(present), "%s: bins do not hold every value" % name)

    # Most frequent values: exact counts in order (equal counts as first seen) while every
    # value had a counter; otherwise each true count within the bounds given.
    counts = collections.Counter(present)
    first = {}
    for i, v in enumerate(present):
        first.setdefault(v, i)
    if got["topExact"]:
        check(distinct <= TOP_COUNTERS, "%s: top exact with %d distinct" % (name, distinct))
        expected = sorted(counts.items(), key=lambda kv: (-kv[1], first[kv[0]]))[:len(got["top"])]
        check(len(got["top"]) == min(10, distinct), "%s: %d top values" % (name, len(got["top"])))
        check([(t["value"], t["count"]) for t in got["top"]] == expected,
              "%s: top %s, not %s" % (name, [(t["value"], t["count"]) for t in got["top"]][:3], expected[:3]))
    else:
        for t in got["top"]:
            check(t["minCount"] <= counts[t["value"]] <= t["count"],
                  "%s: %r counted %d, bounds %d..%d" % (name, t["value"], counts[t["value"]], t["minCount"], t["count"]))
    for t in got["top"]:
        check(abs(t["share"] - t["count"] / rows) < 1e-5, "%s: share of %r" % (name, t["value"]))


def main():
    binary = sys.argv[1]
    # Numbers as written: the profile reads the values as text ("7.50", not 7.5).
    rows = [json.loads(line, parse_int=str, parse_float=str)
            for line in qvrn(binary, "--jsonl").splitlines()]
    profile = json.loads(qvrn(binary, "--profile=json"))
    check(len(rows) == ROWS and profile["rows"] == ROWS, "rows: %d written, %d profiled" % (len(rows), profile["rows"]))
    names = [c.split("=", 1)[0] for c in COLUMNS]
    check([c["name"] for c in profile["columns"]] == names, "column names %s" % [c["name"] for c in profile["columns"]])
    for name, got in zip(names, profile["columns"]):
        check_column(name, [r[name] for r in rows], got)

    # The same profile for one thread, and written to -o; the text form names every column.
    check(json.loads(qvrn(binary, "--profile=json", "--threads", "1")) == profile, "profile differs with one thread")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "profile.json")
        check(qvrn(binary, "--profile=json", "-o", path) == "", "-o: profile also on standard output")
        with open(path, encoding="utf-8") as f:
            check(json.load(f) == profile, "-o: the file's profile differs")
    text = qvrn(binary, "--profile")
    check(text.startswith("%d rows, %d columns\n" % (ROWS, len(names))), "text: first line %r" % text[:40])
    for name in names:
        check(re.search(r"^%s +\w+ " % re.escape(name), text, re.M) is not None, "text: no summary line for %s" % name)

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("profile of %d rows and %d columns checked" % (ROWS, len(names)))


if __name__ == "__main__":
    main()
