#!/usr/bin/env python3
"""The data set benchmark's inputs, made from a data set file.

  dataset_tables.py scale FILE OUT TABLE=ROWS ...
      writes FILE to OUT with the row count of each named table replaced (tables made per
      parent row keep their per_parent).

  dataset_tables.py plain FILE TABLE=ROWS ...
      prints each table as a single table: one line per table, tab-separated, its name, its
      row count and its columns, with every %%PARENT:c%% and %%REF:t.c%% replaced by a plain
      tag drawing from the same values: the copied column's own pattern, and for a row-number
      column (%%ROW%%) %%NUM:1,N%% with N that table's row count. Every table's row count must
      be given (the counts a data set run made).
"""
import re
import sys
import tomllib

RELATION = re.compile(r"%%(PARENT|REF):([^%]*)%%", re.IGNORECASE)


def counts_of(args):
    counts = {}
    for a in args:
        name, sep, rows = a.rpartition("=")
        if not sep or not rows.isdigit():
            sys.exit("dataset_tables.py: not TABLE=ROWS: " + a)
        counts[name] = int(rows)
    return counts


def scale(path, out, counts):
    table = None
    done = set()
    lines = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() == "[[table]]":
                table = None
            m = re.match(r'\s*name\s*=\s*"([^"]*)"', line)
            if m:
                table = m.group(1)
            if table in counts and re.match(r"\s*rows\s*=\s*\d+\s*(#.*)?$", line):
                line = "rows = %d\n" % counts[table]
                done.add(table)
            lines.append(line)
    missing = set(counts) - done
    if missing:
        sys.exit("dataset_tables.py: no rows line for table(s) %s in %s" % (", ".join(sorted(missing)), path))
    with open(out, "w", encoding="utf-8") as f:
        f.writelines(lines)
    tomllib.loads("".join(lines))  # what was written still reads as TOML


def split_column(line):
    name, sep, pattern = line.partition("=")
    if not sep:
        sys.exit("dataset_tables.py: a column without '=': " + line)
    return name, pattern


def plain(path, counts):
    with open(path, "rb") as f:
        doc = tomllib.load(f)
    # Shared macros and rotate lists would have to be passed to every single table as well.
    unsupported = [k for k in ("macros", "rotates") if doc.get(k)]
    unsupported += ["columns_from" for t in doc["table"] if "columns_from" in t][:1]
    if unsupported:
        sys.exit("dataset_tables.py: data set files with %s are not supported" % ", ".join(unsupported))
    tables = {t["name"]: t for t in doc["table"]}
    columns = {name: dict(split_column(c) for c in t["columns"]) for name, t in tables.items()}
    missing = set(tables) - set(counts)
    if missing:
        sys.exit("dataset_tables.py: no row count for table(s) " + ", ".join(sorted(missing)))

    def resolve(table, pattern, depth=0):
        if depth > len(tables):
            sys.exit("dataset_tables.py: relations that go round in table " + table)

        def one(m):
            kind, target = m.group(1).upper(), m.group(2)
            if kind == "PARENT":
                other, column = tables[table]["parent"], target
            else:
                other, column = target.rsplit(".", 1)
            copied = columns[other][column]
            if copied.strip().upper() == "%%ROW%%":
                return "%%NUM:1,{}%%".format(counts[other])
            return resolve(other, copied, depth + 1)

        return RELATION.sub(one, pattern)

    for name, t in tables.items():
        cols = ["%s=%s" % (c, resolve(name, p)) for c, p in columns[name].items()]
        if any("\t" in c or "\n" in c for c in cols):
            sys.exit("dataset_tables.py: a column with a tab or line break in table " + name)
        print("\t".join([name, str(counts[name])] + cols))


def main(argv):
    if len(argv) >= 3 and argv[0] == "scale":
        scale(argv[1], argv[2], counts_of(argv[3:]))
    elif len(argv) >= 2 and argv[0] == "plain":
        plain(argv[1], counts_of(argv[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
