#!/usr/bin/env python3
"""Checks that the C++ files listed as formatted are as clang-format makes them with the
repository's .clang-format.

usage: check_format.py [--clang-format PROGRAM] [--root FOLDER] [--list FILE] [--fix]

The list (tests/checks/formatted.txt) holds one glob pattern per line, relative to the root of
the repository (`**` crosses folders; `#` starts a comment). A pattern that matches no file is
an error too, so the list cannot go stale. --fix formats the listed files in place instead.
Exit status: 0 all formatted, 1 a file is not, 2 bad usage or a broken list, 77 clang-format
is missing (the test is skipped).
"""

import argparse
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# What `clang-format --dry-run -Werror` writes for each place a file is not formatted.
VIOLATION = re.compile(r"^(.+?):\d+:\d+: error: code should be clang-formatted", re.M)
DIFFS_SHOWN = 5


def listed_files(root, list_file):
    """The files the list names, sorted, and the patterns that name none."""
    files, stale = set(), []
    with open(list_file, encoding="utf-8") as f:
        for raw in f:
            pattern = raw.split("#", 1)[0].strip()
            if not pattern:
                continue
            found = [p for p in glob.glob(os.path.join(root, pattern), recursive=True)
                     if os.path.isfile(p) and p.endswith(CPP_SUFFIXES)]
            if not found:
                stale.append(pattern)
            files.update(os.path.relpath(p, root) for p in found)
    return sorted(files), stale


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clang-format", default=None)
    parser.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    parser.add_argument("--list", default=os.path.join(HERE, "formatted.txt"))
    parser.add_argument("--fix", action="store_true")
    args = parser.parse_args()

    program = args.clang_format or shutil.which("clang-format-14") or shutil.which("clang-format")
    if not program or not shutil.which(program):
        print("check_format: clang-format is missing (scripts/install-deps.sh installs it); "
              "not checked")
        return 77
    files, stale = listed_files(args.root, args.list)
    for pattern in stale:
        print("check_format: %s: \"%s\" names no C++ file" % (args.list, pattern))
    if stale:
        return 2

    style = "--style=file"
    if args.fix:
        subprocess.run([program, style, "-i"] + files, cwd=args.root, check=True)
        return 0
    # One clang-format for every file: a run per file costs more than the formatting.
    run = subprocess.run([program, style, "--dry-run", "-Werror"] + files, cwd=args.root,
                         capture_output=True, text=True)
    faulty = set(VIOLATION.findall(run.stderr))
    if run.returncode != 0 and not faulty:
        print("check_format: %s failed:\n%s" % (program, run.stderr.strip()))
        return 2
    unformatted = [name for name in files if name in faulty]
    # The differences of the first few files at fault show what clang-format would change.
    for name in unformatted[:DIFFS_SHOWN]:
        with open(os.path.join(args.root, name), encoding="utf-8") as f:
            before = f.read()
        after = subprocess.run([program, style, name], cwd=args.root, check=True,
                               capture_output=True, text=True).stdout
        diff = list(difflib.unified_diff(before.splitlines(), after.splitlines(),
                                         name, name + " (formatted)", lineterm="", n=1))
        print("\n".join(diff[:40]))
        if len(diff) > 40:
            print("... (%d more diff lines)" % (len(diff) - 40))
    if unformatted:
        print("check_format: %d of %d listed files are not formatted: %s\n"
              "  format them with: python3 tests/checks/check_format.py --fix"
              % (len(unformatted), len(files), " ".join(unformatted)))
        return 1
    print("check_format: %d listed files formatted" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
