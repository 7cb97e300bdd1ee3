#!/usr/bin/env python3
"""The format check passes listed files that clang-format leaves as they are, fails a listed
file it would change and a pattern that names no file, and leaves unlisted files alone.

usage: check_format_test.py [CLANG_FORMAT]     (exit 77 without clang-format: skipped)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PROGRAM = None

FORMATTED = "int Add(int a, int b) { return a + b; }\n"
UNFORMATTED = "int  Add( int a,int b ){return a+b;}\n"


class CheckFormatTest(unittest.TestCase):
    def check(self, files, listed, fix=False):
        with tempfile.TemporaryDirectory(prefix="quorvane-format-") as root:
            shutil.copy(os.path.join(ROOT, ".clang-format"), root)
            for name, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            with open(os.path.join(root, "list.txt"), "w") as f:
                f.write("# a comment\n\n" + "".join(p + "\n" for p in listed))
            args = [sys.executable, os.path.join(HERE, "check_format.py"), "--clang-format",
                    PROGRAM, "--root", root, "--list", os.path.join(root, "list.txt")]
            r = subprocess.run(args + (["--fix"] if fix else []), capture_output=True, text=True)
            after = {}
            for name in files:
                with open(os.path.join(root, name)) as f:
                    after[name] = f.read()
            return r.returncode, r.stdout, after

    def test_outcomes(self):
        cases = [
            ("a formatted file", {"src/a.cpp": FORMATTED}, ["src/a.cpp"], 0, ""),
            ("an unformatted file not listed", {"src/a.cpp": FORMATTED, "src/b.cpp": UNFORMATTED},
             ["src/a.cpp"], 0, ""),
            ("an unformatted file found by a pattern",
             {"src/a.cpp": FORMATTED, "src/x/b.h": UNFORMATTED}, ["src/**/*"], 1, "src/x/b.h"),
            ("two files at fault among formatted ones, each named",
             {"src/a.cpp": UNFORMATTED, "src/b.cpp": FORMATTED, "src/c.h": UNFORMATTED},
             ["src/*"], 1, "2 of 3 listed files are not formatted: src/a.cpp src/c.h"),
            ("a pattern that names no file", {"src/a.cpp": FORMATTED}, ["src/gone/*.cpp"], 2,
             "names no C++ file"),
        ]
        for what, files, listed, status, message in cases:
            with self.subTest(what):
                code, out, _ = self.check(files, listed)
                self.assertEqual(code, status, out)
                self.assertIn(message, out)

    def test_fix_formats_the_listed_files_only(self):
        code, out, after = self.check({"a.cpp": UNFORMATTED, "b.cpp": UNFORMATTED}, ["a.cpp"],
                                      fix=True)
        self.assertEqual(code, 0, out)
        self.assertEqual(after, {"a.cpp": FORMATTED, "b.cpp": UNFORMATTED})


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else "clang-format"
    if not shutil.which(PROGRAM):
        print("check_format_test: %s is missing; not checked" % PROGRAM)
        sys.exit(77)
    unittest.main()
