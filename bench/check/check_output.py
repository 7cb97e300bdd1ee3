#!/usr/bin/env python3
"""Checks one benchmark output file independently of the program that wrote it.

usage: check_output.py --workload W1|W2|W3 --rows N [--rotate FILE] FILE

Every output must be: an optional UTF-8 byte-order mark, the header line, then exactly N rows,
every line ended by CR LF, every value in double quotes and matching its column's pattern
(Python's re, written here from the workload definitions, not from any generator). Beyond the
patterns: Id must count 1, 2, 3, ...; in W3 City must be the rotate file's lines in one order
that repeats, Date a real calendar date within 2000-01-01..2020-12-31, and NameCopy equal Name.

The file is read in large blocks and each block is matched as a whole; only a failing block is
walked line by line, to name the first bad line and value. Exit status 0 when the file is good,
1 with a message naming the file, line and value at fault otherwise, 2 on bad usage.
"""

import argparse
import datetime
import re
import sys

BLOCK = 16 * 1024 * 1024

# Column name -> value pattern, as each workload defines them.
WORKLOADS = {
    "W1": [
        ("Column1", rb"[0-9]{6}"),
        ("Column2", rb"[A-Z]{5,10}"),
    ],
    "W2": [
        ("Id", rb"[1-9][0-9]*"),
        ("Name", rb"[A-Z][a-z]{3,9}"),
        ("Email", rb"[a-z]{5,10}@(?:example|test|mail)\.(?:com|org|net)"),
        ("Amount", rb"[1-9][0-9]{0,4}\.[0-9]{2}"),
    ],
}
WORKLOADS["W3"] = WORKLOADS["W2"] + [
    ("City", rb"[^\"\r\n]*"),
    ("Date", rb"[0-9]{4}-[0-9]{2}-[0-9]{2}"),
    ("NameCopy", rb"[A-Z][a-z]{3,9}"),
]

DATE_FIRST = datetime.date(2000, 1, 1)
DATE_LAST = datetime.date(2020, 12, 31)


class Bad(Exception):
    pass


def row_regex(columns, capture):
    """The regex of one row (without its line end); with capture, each value is a group."""
    parts = []
    for name, pattern in columns:
        if name == "NameCopy":
            value = rb"(?P=Name)"  # must repeat the Name of the same row
        elif capture or name == "Name" and any(n == "NameCopy" for n, _ in columns):
            value = b"(?P<" + name.encode() + b">" + pattern + b")"
        else:
            value = b"(?:" + pattern + b")"
        parts.append(b'"' + value + b'"')
    return b",".join(parts)


class Checker:
    def __init__(self, workload, rows, rotate_lines):
        self.columns = WORKLOADS[workload]
        self.names = [n for n, _ in self.columns]
        self.rows = rows
        self.header = b",".join(b'"' + n.encode() + b'"' for n in self.names) + b"\r\n"
        row = row_regex(self.columns, capture=False)
        self.block_rx = re.compile(b"(?:" + row + b"\r\n)*+")
        self.line_rx = re.compile(row_regex(self.columns, capture=True))
        self.value_rx = {n: re.compile(p) for n, p in self.columns}
        self.has_id = "Id" in self.names
        # A literal line end in front lets the search jump from line to line.
        self.id_rx = re.compile(rb'\n"([0-9]+)"')
        self.rotate = rotate_lines
        if "City" in self.names:
            city_at = self.names.index("City")
            self.city_rx = re.compile(rb'^(?:"[^"\r\n]*",){%d}"([^"\r\n]*)"' % city_at, re.M)
            date_at = self.names.index("Date")
            self.date_rx = re.compile(rb'^(?:"[^"\r\n]*",){%d}"([^"\r\n]*)"' % date_at, re.M)
        self.seen = 0          # rows checked so far
        self.cycle = []        # W3: the rotate order, learnt from the first rows
        self.dates = set()

    def explain(self, block, first_row):
        """Names the first bad line of a block that failed as a whole."""
        for k, line in enumerate(block.split(b"\n")[:-1]):
            where = "line %d (row %d)" % (first_row + k + 1, first_row + k)
            if not line.endswith(b"\r"):
                raise Bad("%s does not end with CR LF: %r" % (where, line[:80]))
            line = line[:-1]
            if self.line_rx.fullmatch(line):
                continue
            values = line.split(b",")
            if len(values) != len(self.names):
                raise Bad("%s has %d fields, expected %d: %r"
                          % (where, len(values), len(self.names), line[:120]))
            for name, value in zip(self.names, values):
                if len(value) < 2 or value[:1] != b'"' or value[-1:] != b'"':
                    raise Bad("%s: %s is not quoted: %r" % (where, name, value))
                if not self.value_rx[name].fullmatch(value[1:-1]):
                    raise Bad("%s: %s value %r does not match its pattern"
                              % (where, name, value[1:-1].decode("utf-8", "replace")))
            raise Bad("%s: NameCopy differs from Name: %r" % (where, line[:160]))
        raise Bad("block starting at row %d failed but no line is at fault" % first_row)

    def check_block(self, block):
        first_row = self.seen + 1
        if not self.block_rx.fullmatch(block):
            self.explain(block, first_row)
        count = block.count(b"\n")
        if self.has_id:
            ids = self.id_rx.findall(b"\n" + block)
            expected = [b"%d" % i for i in range(first_row, first_row + count)]
            if ids != expected:
                for k, (got, want) in enumerate(zip(ids, expected)):
                    if got != want:
                        raise Bad("row %d: Id is %s, expected %s"
                                  % (first_row + k, got.decode(), want.decode()))
                raise Bad("rows from %d: %d Ids for %d rows" % (first_row, len(ids), count))
        if self.rotate is not None:
            self.check_cities(self.city_rx.findall(block), first_row)
            self.dates.update(self.date_rx.findall(block))
        self.seen += count

    def check_cities(self, cities, first_row):
        n = len(self.rotate)
        start = first_row - 1
        # The first n rows reveal the shuffled order; it must be a permutation of the file.
        if start < n:
            take = min(n - start, len(cities))
            self.cycle.extend(cities[:take])
            if len(self.cycle) == n and sorted(self.cycle) != sorted(self.rotate):
                missing = sorted(set(self.rotate) - set(self.cycle))[:3]
                raise Bad("the first %d City values are not the %d rotate lines once each "
                          "(missing e.g. %r)" % (n, n, missing))
        if not self.cycle:
            return
        # Every later value repeats the value n rows before it.
        cycle = self.cycle
        offset = start % n
        reps = (offset + len(cities)) // len(cycle) + 1
        expected = (cycle * reps)[offset:offset + len(cities)] if len(cycle) == n else None
        if expected is not None and cities != expected:
            for k, (got, want) in enumerate(zip(cities, expected)):
                if got != want:
                    raise Bad("row %d: City is %r, expected %r (rotate order repeats every %d rows)"
                              % (first_row + k, got, want, n))

    def finish(self):
        if self.seen != self.rows:
            raise Bad("%d rows, expected %d" % (self.seen, self.rows))
        if self.rotate is not None:
            stray = set(self.cycle) - set(self.rotate)
            if stray:
                raise Bad("City value %r is no line of the rotate file" % sorted(stray)[0])
        for d in self.dates:
            try:
                day = datetime.date.fromisoformat(d.decode())
            except ValueError:
                raise Bad("Date %r is no calendar date" % d.decode())
            if not DATE_FIRST <= day <= DATE_LAST:
                raise Bad("Date %s lies outside 2000-01-01..2020-12-31" % d.decode())


def check_file(path, checker):
    with open(path, "rb") as f:
        head = f.read(BLOCK)
        if head.startswith(b"\xef\xbb\xbf"):
            head = head[3:]
        if not head.startswith(checker.header):
            first = head.split(b"\n", 1)[0]
            raise Bad("line 1 is %r, expected the header %r" % (first[:120], checker.header))
        rest = head[len(checker.header):]
        while True:
            cut = rest.rfind(b"\n") + 1
            if cut:
                checker.check_block(rest[:cut])
            more = f.read(BLOCK)
            if not more:
                if rest[cut:]:
                    raise Bad("the last line has no line end: %r" % rest[cut:cut + 80])
                break
            rest = rest[cut:] + more
    checker.finish()


def read_rotate(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def main():
    ap = argparse.ArgumentParser(description="Check one benchmark output file.")
    ap.add_argument("--workload", required=True, choices=sorted(WORKLOADS))
    ap.add_argument("--rows", required=True, type=int)
    ap.add_argument("--rotate", help="the rotate list file of W3")
    ap.add_argument("file")
    args = ap.parse_args()
    if (args.workload == "W3") != (args.rotate is not None):
        ap.error("--rotate is needed for W3 and only there")
    rotate = read_rotate(args.rotate) if args.rotate else None
    try:
        check_file(args.file, Checker(args.workload, args.rows, rotate))
    except Bad as e:
        print("check: %s: %s" % (args.file, e), file=sys.stderr)
        return 1
    except OSError as e:
        print("check: %s: %s" % (args.file, e.strerror), file=sys.stderr)
        return 1
    print("check: %s: %d rows of %s good" % (args.file, args.rows, args.workload))
    return 0


if __name__ == "__main__":
    sys.exit(main())
