#!/usr/bin/env python3
"""The sanitizer scripts' choice of compilers (scripts/sanitizer-compilers.sh): each C++
compiler asked for gets the C compiler of its own family and version.

usage: check_sanitizer_compilers.py SCRIPTS_FOLDER
"""

import os
import subprocess
import sys

CASES = [
    ("clang++", "clang++", "clang"),
    ("clang++-14", "clang++-14", "clang-14"),
    ("g++", "g++", "gcc"),
    ("g++-12", "g++-12", "gcc-12"),
    ("/usr/bin/g++-12", "/usr/bin/g++-12", "/usr/bin/gcc-12"),
    ("x86_64-linux-gnu-g++-12", "x86_64-linux-gnu-g++-12", "x86_64-linux-gnu-gcc-12"),
    ("icpx", "icpx", "cc"),
]


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    helper = os.path.join(argv[1], "sanitizer-compilers.sh")
    faults = []
    for asked, cxx, cc in CASES:
        r = subprocess.run(["bash", "-c", 'source "$0"; sanitizer_compilers "$1"; echo "$cxx $cc"',
                            helper, asked], capture_output=True, text=True)
        got = r.stdout.strip()
        if r.returncode != 0 or got != cxx + " " + cc:
            faults.append("%s: got %r, expected %r %s" % (asked, got, cxx + " " + cc, r.stderr))
    for fault in faults:
        print("check_sanitizer_compilers: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
