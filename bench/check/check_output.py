#!/usr/bin/env python3
"""Checks one benchmark output file independently of the program that wrote it.

usage: check_output.py --workload W1|W2|W3|W4 --rows N [--rotate FILE]... FILE

Every output must be: an optional UTF-8 byte-order mark, the header line, then exactly N rows,
every line ended by CR LF, every value in double quotes and matching its column's pattern
(Python's re, written here from the workload definitions, not from any generator). Beyond the
patterns:
- the first column, when it is the row number (Id, id), counts 1, 2, 3, ...;
- a rotate column holds its rotate file's lines in one shuffled order that repeats (W3: City;
  W4: first_name and last_name, each with its own file and order); --rotate gives the files
  in the order of those columns;
- a column built from others of the same row equals what they make: W3's NameCopy is Name,
  W4's email is first_name.last_name<id>@example.com;
- dates are real calendar dates within their range (W3 Date 2000-01-01..2020-12-31; W4
  birth_date 1950-01-01..2005-12-31 and signup_ts 2015-01-01 00:00:00..2024-12-31 23:59:59,
  whose time of day the pattern already holds to 00:00:00..23:59:59).

The file is read in large blocks and each block is matched as a whole; only a failing block is
walked line by line, to name the first bad line and value. Exit status 0 when the file is good,
1 with a message naming the file, line and value at fault otherwise, 2 on bad usage.
"""

import argparse
import datetime
import re
import sys

BLOCK = 16 * 1024 * 1024

DATE = rb"[0-9]{4}-[0-9]{2}-[0-9]{2}"
ROTATED = rb"[^\"\r\n]*"


class Column:
    """One output column: the pattern its value must match within its row (it may refer to
    earlier columns of the row with (?P=name)), the pattern of the value on its own (to name
    the value at fault), and what a mismatch of the reference means."""

    def __init__(self, name, pattern, alone=None, reference=None):
        self.name = name
        self.pattern = pattern
        self.alone = alone if alone is not None else pattern
        self.reference = reference


W2 = [
    Column("Id", rb"[1-9][0-9]*"),
    Column("Name", rb"[A-Z][a-z]{3,9}"),
    Column("Email", rb"[a-z]{5,10}@(?:example|test|mail)\.(?:com|org|net)"),
    Column("Amount", rb"[1-9][0-9]{0,4}\.[0-9]{2}"),
]
WORKLOADS = {
    "W1": [
        Column("Column1", rb"[0-9]{6}"),
        Column("Column2", rb"[A-Z]{5,10}"),
    ],
    "W2": W2,
    "W3": W2 + [
        Column("City", ROTATED),
        Column("Date", DATE),
        Column("NameCopy", rb"(?P=Name)", rb"[A-Z][a-z]{3,9}", "NameCopy differs from Name"),
    ],
    "W4": [
        Column("id", rb"[1-9][0-9]*"),
        Column("first_name", ROTATED),
        Column("last_name", ROTATED),
        Column("email", rb"(?P=first_name)\.(?P=last_name)(?P=id)@example\.com",
               rb"[^\"\r\n]*@example\.com",
               "email is not first_name.last_name<id>@example.com of its row"),
        Column("phone", rb"\+1-[2-9][0-9]{2}-[0-9]{3}-[0-9]{4}"),
        Column("birth_date", DATE),
        Column("country", rb"(?:US|GB|DE|FR|ES|IT|NL|PL|SE|CA)"),
        Column("signup_ts", DATE + rb" (?:[01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"),
    ],
}
# Workload -> the columns filled from rotate files, in the order --rotate gives the files.
ROTATE_COLUMNS = {"W3": ["City"], "W4": ["first_name", "last_name"]}
# Workload -> (column, first day, last day): the date a value starts with must lie in between.
DATE_COLUMNS = {
    "W3": [("Date", datetime.date(2000, 1, 1), datetime.date(2020, 12, 31))],
    "W4": [("birth_date", datetime.date(1950, 1, 1), datetime.date(2005, 12, 31)),
           ("signup_ts", datetime.date(2015, 1, 1), datetime.date(2024, 12, 31))],
}


class Bad(Exception):
    pass


def row_regex(columns, capture):
    """The regex of one row (without its line end); a value that another column refers to is
    a named group, and with capture every value is."""
    used = set(re.findall(rb"\(\?P=(\w+)\)", b"".join(c.pattern for c in columns)))
    parts = []
    for c in columns:
        name = c.name.encode()
        if capture or name in used:
            value = b"(?P<" + name + b">" + c.pattern + b")"
        else:
            value = b"(?:" + c.pattern + b")"
        parts.append(b'"' + value + b'"')
    return b",".join(parts)


def shown(value):
    return value.decode("utf-8", "replace")


def nth_value_rx(at, date_only=False):
    """Finds the value of column number AT in every line of a block that starts with a line
    end (values hold no quote). The literal line end in front lets the search jump from line
    to line."""
    value = b"(" + DATE + b")" if date_only else rb"([^\"\r\n]*)"
    return re.compile(rb'\n(?:"[^"\r\n]*",){%d}"' % at + value)


class Checker:
    def __init__(self, workload, rows, rotate_files=()):
        self.columns = WORKLOADS[workload]
        self.names = [c.name for c in self.columns]
        self.rows = rows
        self.header = b",".join(b'"' + n.encode() + b'"' for n in self.names) + b"\r\n"
        row = row_regex(self.columns, capture=False)
        self.block_rx = re.compile(b"(?:" + row + b"\r\n)*+")
        self.line_rx = re.compile(row)
        # Each column's row regex up to and including it, to find the first value at fault.
        self.prefix_rx = [re.compile(row_regex(self.columns[:k + 1], capture=False) + b"(?:,|$)")
                          for k in range(len(self.columns))]
        self.alone_rx = {c.name: re.compile(c.alone) for c in self.columns}
        self.has_id = self.names[0].lower() == "id"
        # A literal line end in front lets the search jump from line to line.
        self.id_rx = re.compile(rb'\n"([0-9]+)"')
        rotate_names = ROTATE_COLUMNS.get(workload, [])
        if len(rotate_files) != len(rotate_names):
            raise ValueError("%s needs %d rotate file(s) (%s), not %d"
                             % (workload, len(rotate_names), ", ".join(rotate_names) or "none",
                                len(rotate_files)))
        # Column -> [its value regex, the file's lines, the order learnt from the first rows]
        self.rotates = {name: [nth_value_rx(self.names.index(name)), lines, []]
                        for name, lines in zip(rotate_names, rotate_files)}
        self.dates = [(name, first, last, nth_value_rx(self.names.index(name), True), set())
                      for name, first, last in DATE_COLUMNS.get(workload, [])]
        self.seen = 0  # rows checked so far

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
                if not self.alone_rx[name].fullmatch(value[1:-1]):
                    raise Bad("%s: %s value %r does not match its pattern"
                              % (where, name, shown(value[1:-1])))
            for column, rx in zip(self.columns, self.prefix_rx):
                if not rx.match(line):
                    raise Bad("%s: %s: %r" % (where, column.reference or column.name + " is wrong",
                                              line[:200]))
        raise Bad("block starting at row %d failed but no line is at fault" % first_row)

    def check_block(self, block):
        first_row = self.seen + 1
        if not self.block_rx.fullmatch(block):
            self.explain(block, first_row)
        count = block.count(b"\n")
        text = b"\n" + block
        if self.has_id:
            ids = self.id_rx.findall(text)
            expected = [b"%d" % i for i in range(first_row, first_row + count)]
            if ids != expected:
                for k, (got, want) in enumerate(zip(ids, expected)):
                    if got != want:
                        raise Bad("row %d: %s is %s, expected %s"
                                  % (first_row + k, self.names[0], got.decode(), want.decode()))
                raise Bad("rows from %d: %d row numbers for %d rows" % (first_row, len(ids), count))
        for name, (rx, lines, cycle) in self.rotates.items():
            self.check_rotated(name, rx.findall(text), first_row, lines, cycle)
        for _, _, _, rx, seen in self.dates:
            seen.update(rx.findall(text))
        self.seen += count

    @staticmethod
    def check_rotated(name, values, first_row, lines, cycle):
        n = len(lines)
        start = first_row - 1
        # The first n rows reveal the shuffled order; it must be a permutation of the file.
        if start < n:
            take = min(n - start, len(values))
            cycle.extend(values[:take])
            if len(cycle) == n and sorted(cycle) != sorted(lines):
                missing = [shown(m) for m in sorted(set(lines) - set(cycle))[:3]]
                raise Bad("the first %d %s values are not the %d rotate lines once each "
                          "(missing e.g. %r)" % (n, name, n, missing))
        if len(cycle) != n:
            return  # fewer rows than lines so far: finish() checks that each is a line
        # Every later value repeats the value n rows before it.
        offset = start % n
        reps = (offset + len(values)) // n + 1
        expected = (cycle * reps)[offset:offset + len(values)]
        if values != expected:
            for k, (got, want) in enumerate(zip(values, expected)):
                if got != want:
                    raise Bad("row %d: %s is %r, expected %r (rotate order repeats every %d rows)"
                              % (first_row + k, name, shown(got), shown(want), n))

    def finish(self):
        if self.seen != self.rows:
            raise Bad("%d rows, expected %d" % (self.seen, self.rows))
        for name, (_, lines, cycle) in self.rotates.items():
            stray = set(cycle) - set(lines)
            if stray:
                raise Bad("%s value %r is no line of its rotate file"
                          % (name, shown(sorted(stray)[0])))
        for name, first, last, _, seen in self.dates:
            for d in sorted(seen):
                try:
                    day = datetime.date.fromisoformat(d.decode())
                except ValueError:
                    raise Bad("%s %r is no calendar date" % (name, d.decode()))
                if not first <= day <= last:
                    raise Bad("%s %s lies outside %s..%s" % (name, d.decode(), first, last))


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
    ap.add_argument("--rotate", action="append", default=[],
                    help="a rotate file of the workload (W3: City; W4: first_name, then last_name)")
    ap.add_argument("file")
    args = ap.parse_args()
    try:
        rotate = [read_rotate(p) for p in args.rotate]
    except OSError as e:
        ap.error("cannot read %s: %s" % (e.filename, e.strerror))
    try:
        checker = Checker(args.workload, args.rows, rotate)
    except ValueError as e:
        ap.error(str(e))
    try:
        check_file(args.file, checker)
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
