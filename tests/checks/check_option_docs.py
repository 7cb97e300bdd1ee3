#!/usr/bin/env python3
"""Checks that qvrn's manual page and bash completion know every option `qvrn --help` lists,
and no option it does not.

usage: check_option_docs.py QVRN MANPAGE COMPLETION
"""

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*)")


def help_options(qvrn):
    text = subprocess.run([qvrn, "--help"], check=True, capture_output=True, text=True).stdout
    options = set()
    for line in text.splitlines():
        # An option's own line starts with it; its help text may name others ("with --sql").
        m = re.match(r"\s*(-[\w-]+(?:,\s*-[\w-]+)*)", line)
        if m:
            options.update(o.strip() for o in m.group(1).split(","))
    return options


def man_options(path):
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\\-", "-").replace("\\fB", " ").replace("\\fR", " ")
    options = set()
    for line in text.splitlines():
        options.update(OPTION.findall(line))
    return options


def completion_options(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r'local options="([^"]*)"', text)
    return set(m.group(1).split()) if m else set()


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    qvrn, manpage, completion = argv[1:]
    known = help_options(qvrn)
    if len(known) < 10:
        print("check_option_docs: found only %s in qvrn --help" % sorted(known))
        return 1
    faults = []
    man = man_options(manpage)
    comp = completion_options(completion)
    for name, found in (("the manual page", man), ("the completion", comp)):
        for o in sorted(known - found):
            faults.append("%s does not know %s" % (name, o))
    for o in sorted(comp - known):
        faults.append("the completion offers %s, which qvrn does not know" % o)
    for o in sorted(o for o in man - known if o.startswith("--")):
        faults.append("the manual page names %s, which qvrn does not know" % o)
    for f in faults:
        print("check_option_docs: " + f)
    if not faults:
        print("check_option_docs: the manual page and the completion know all %d options"
              % len(known))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
