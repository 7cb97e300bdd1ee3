#!/usr/bin/env python3
"""Runs the command examples of a Markdown file and checks that they still print what it
shows.

usage: readme_examples.py QVRN MARKDOWN

An example is a fenced block whose lines start with "$ " (a command; a line ending in "\\" goes
on in the next one), run from a scratch folder that holds a copy of the repository's
examples/ folder (next to MARKDOWN). The lines after a command, up to the next one, are what it prints: those
starting with "qvrn:" on standard error (a trailing "(on standard error)" is a note, not
output), the others on standard output. Line ends are compared as lines, so CR LF output
matches the README's lines. A command with the comment "# = OTHER" claims that OTHER makes the
same files: both are run, each in its own copy of the folder, and every file compared. The
commands of one block run one after another in one scratch folder, with QVRN's folder first
on PATH. Exit status 1 when an example is not as shown.
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

STDERR_NOTE = re.compile(r"\s*\(on standard error\)\s*$")


def examples(markdown):
    """The example blocks: lists of (line number, command, [expected lines])."""
    blocks, block, inside = [], None, False
    lines = markdown.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            if inside and block:
                blocks.append(block)
            inside, block = not inside, [] if not inside else None
        elif inside and line.startswith("$ "):
            number, command = i + 1, line[2:]
            while command.endswith("\\") and i + 1 < len(lines):
                i += 1
                command = command[:-1].rstrip() + " " + lines[i].strip()
            block.append((number, command, []))
        elif inside and block:
            block[-1][2].append(line)
        i += 1
    return blocks


def split_claim(command):
    """COMMAND without a trailing '# = OTHER' comment, and OTHER (or None)."""
    m = re.search(r"\s+#\s*=\s*(.+)$", command)
    return (command[:m.start()], m.group(1)) if m else (command, None)


def run(command, folder, path):
    env = dict(os.environ, PATH=path, LC_ALL="C.UTF-8")
    return subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True,
                          timeout=300)


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(root, n)
            with open(p, "rb") as f:
                found[os.path.relpath(p, folder)] = f.read()
    return found


def compare(what, expected, actual, faults, where):
    if expected != actual:
        faults.append("%s: %s differs from the README:\n%s" % (where, what, "\n".join(
            difflib.unified_diff(expected, actual, "README", "now", lineterm=""))))


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    qvrn, markdown = os.path.abspath(argv[1]), argv[2]
    shipped = os.path.join(os.path.dirname(os.path.abspath(markdown)), "examples")
    path = os.path.dirname(qvrn) + os.pathsep + os.environ.get("PATH", "")
    with open(markdown, encoding="utf-8") as f:
        blocks = examples(f.read())
    faults, count = [], 0
    for block in blocks:
        with tempfile.TemporaryDirectory(prefix="quorvane-readme-") as scratch:
            folder = os.path.join(scratch, "run")
            os.mkdir(folder)
            if os.path.isdir(shipped):
                shutil.copytree(shipped, os.path.join(folder, "examples"))
            for number, command, shown in block:
                count += 1
                where = "%s:%d: $ %s" % (os.path.basename(markdown), number, command)
                command, claim = split_claim(command)
                if claim:
                    other = os.path.join(scratch, "claim")
                    shutil.copytree(folder, other)
                r = run(command, folder, path)
                if r.returncode != 0:
                    faults.append("%s: exit status %d\n%s" % (where, r.returncode,
                                                               r.stderr.decode(errors="replace")))
                    continue
                while shown and not shown[-1].strip():
                    shown.pop()
                err = [STDERR_NOTE.sub("", l) for l in shown if l.startswith("qvrn:")]
                out = [STDERR_NOTE.sub("", l) for l in shown if not l.startswith("qvrn:")]
                compare("standard output", out, r.stdout.decode().splitlines(), faults, where)
                compare("standard error", err, r.stderr.decode().splitlines(), faults, where)
                if claim:
                    c = run(claim, other, path)
                    if c.returncode != 0:
                        faults.append("%s: the claimed equal '%s' failed" % (where, claim))
                    elif files_of(folder) != files_of(other):
                        faults.append("%s: '%s' does not make the same files" % (where, claim))
                    shutil.rmtree(other)
    for fault in faults:
        print(fault)
    if not count:
        print("readme_examples: no examples found in %s" % markdown)
        return 1
    print("readme_examples: %d of %d commands as shown" % (count - len(faults), count))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
