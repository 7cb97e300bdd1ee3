#!/usr/bin/env python3
"""Checks the files a data set run wrote into a folder (qvrn --dataset FILE -o DIR, default
delimited text: quoted with ", comma-delimited, a header).

Each table's file must exist with the table's columns as its header and the expected number
of rows, every row with one value per column and a unique key. Every %%PARENT%% and %%REF%%
must hold a row that exists: the relation columns of one row that name the same table must
together equal the copied columns of one row of that table (so a key and a value copied with
it belong together). A table made per parent row must have min..max rows for every parent row,
and its rows must follow the order of their parents.

usage: check_dataset.py FILE DIR [TABLE=ROWS ...]
(row counts not given are the file's `rows`; a table made per parent row has none to check)
"""

import csv
import re
import sys
import tomllib

RELATION = re.compile(r"%%(PARENT|REF):([^%]*)%%", re.IGNORECASE)


class Fault(Exception):
    pass


def read_table(path, names):
    with open(path, newline="", encoding="utf-8") as f:
        rows = csv.reader(f)
        header = next(rows, None)
        if header != names:
            raise Fault("%s: header %s, expected %s" % (path, header, names))
        for n, row in enumerate(rows, start=2):
            if len(row) != len(names):
                raise Fault("%s:%d: %d values, expected %d" % (path, n, len(row), len(names)))
            yield n, row


def relations(table, columns):
    """{(kind, other table): [(column index here, column name there), ...]} for the columns
    that are one relation tag."""
    groups = {}
    for i, pattern in enumerate(columns.values()):
        m = RELATION.fullmatch(pattern.strip())
        if not m:
            continue
        kind, target = m.group(1).upper(), m.group(2)
        if kind == "PARENT":
            other, column = table["parent"], target
        else:
            other, column = target.rsplit(".", 1)
        groups.setdefault((kind, other), []).append((i, column))
    return groups


def check(doc_path, folder, counts):
    with open(doc_path, "rb") as f:
        doc = tomllib.load(f)
    tables = {t["name"]: t for t in doc["table"]}
    columns = {}
    for name, t in tables.items():
        columns[name] = {}
        for line in t["columns"]:
            column, _, pattern = line.partition("=")
            columns[name][column] = pattern
    # Which columns of each table others copy: those values are kept to check the copies.
    wanted = {name: set() for name in tables}
    for name, t in tables.items():
        for (_, other), pairs in relations(t, columns[name]).items():
            wanted[other].add(tuple(c for _, c in pairs))

    seen = {}  # table -> {copied column names -> {values -> row index}}
    made = {}
    # Tables come in an order where each follows those it copies from.
    pending = list(tables)
    while pending:
        ready = [n for n in pending
                 if all(o in seen for (_, o) in relations(tables[n], columns[n]))]
        if not ready:
            raise Fault("relations among %s go round" % ", ".join(pending))
        name = ready[0]
        pending.remove(name)
        t = tables[name]
        names = list(columns[name])
        groups = relations(t, columns[name])
        keep = {cols: {} for cols in wanted[name]}
        keep_at = [(keep[cols], [names.index(c) for c in cols]) for cols in keep]
        checks = [(kind, other, tuple(c for _, c in pairs), [i for i, _ in pairs])
                  for (kind, other), pairs in groups.items()]
        key = t.get("key")
        key_at = [names.index(k) for k in ([key] if isinstance(key, str) else key or [])]
        keys = set()
        parent_group = next(((k, v) for k, v in groups.items() if k[0] == "PARENT"), None)
        children = {}
        last_parent = -1
        rows = 0
        path = "%s/%s.csv" % (folder, name)
        for line, row in read_table(path, names):
            rows += 1
            if key_at:
                k = tuple(row[i] for i in key_at)
                if k in keys:
                    raise Fault("%s:%d: key %s twice" % (path, line, k))
                keys.add(k)
            for kind, other, copied, at_here in checks:
                value = tuple(row[i] for i in at_here)
                at = seen[other][copied].get(value)
                if at is None:
                    raise Fault("%s:%d: %s of %s %s is no row of %s" % (
                        path, line, kind, other, dict(zip(copied, value)), other))
                if parent_group and (kind, other) == parent_group[0]:
                    if at < last_parent:
                        raise Fault("%s:%d: a row of parent row %d after one of parent row %d" % (
                            path, line, at + 1, last_parent + 1))
                    last_parent = at
                    children[at] = children.get(at, 0) + 1
            for values, at_here in keep_at:
                values.setdefault(tuple(row[i] for i in at_here), rows - 1)
        expected = counts.get(name, t.get("rows"))
        if expected is not None and rows != expected:
            raise Fault("%s: %d rows, expected %d" % (path, rows, expected))
        if parent_group:
            low, high = (t["per_parent"], t["per_parent"]) if isinstance(t["per_parent"], int) \
                else t["per_parent"]
            parent_rows = made[t["parent"]]
            unique = len(seen[t["parent"]][tuple(c for _, c in parent_group[1])]) == parent_rows
            if unique:
                for p in range(parent_rows):
                    n = children.get(p, 0)
                    if not low <= n <= high:
                        raise Fault("%s: parent row %d has %d rows, expected %d to %d" % (
                            path, p + 1, n, low, high))
        seen[name] = keep
        made[name] = rows
    return made


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    counts = {}
    for a in argv[2:]:
        name, _, rows = a.rpartition("=")
        counts[name] = int(rows)
    try:
        made = check(argv[0], argv[1], counts)
    except (Fault, OSError, UnicodeDecodeError, csv.Error) as e:
        print("check_dataset.py: " + str(e), file=sys.stderr)
        return 1
    print(" ".join("%s=%d" % kv for kv in made.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
