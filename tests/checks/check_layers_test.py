#!/usr/bin/env python3
"""The layer check passes on the source tree as it is and finds each kind of fault planted in
a copy of it.

usage: check_layers_test.py
"""

import os
import shutil
import tempfile
import unittest

import check_layers

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")


def plant(src, name, text):
    """Adds TEXT at the end of the file NAME under SRC (made when missing)."""
    path = os.path.join(src, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        # A copy of the source tree for each test (and each planted case), removed after it.
        self.scratch = tempfile.TemporaryDirectory(prefix="quorvane-layers-")
        self.addCleanup(self.scratch.cleanup)

    def copy(self, name):
        src = os.path.join(self.scratch.name, name)
        shutil.copytree(SRC, src)
        return src

    def test_the_tree_as_it_is_passes(self):
        self.assertEqual(check_layers.check(self.copy("src")), [])

    def test_each_planted_fault_is_named(self):
        cases = [
            ("an engine layer includes one above it", "rtl/Strings.cpp",
             '#include "run/GenerateRun.h"\n', 'src/rtl/Strings.cpp:',
             'rtl includes "run/GenerateRun.h": run is not below rtl'),
            ("two layers side by side", "progress/Progress.cpp",
             '#include "textio/LineStore.h"\n', "src/progress/Progress.cpp:",
             "textio is not below progress"),
            ("the engine includes a window layer", "run/GenerateRun.cpp",
             '#include "ui/QtText.h"\n', "src/run/GenerateRun.cpp:", "ui is not below run"),
            ("a relative path climbing out of the layer", "textio/LineStore.cpp",
             '#include "../db/SQLiteOutput.h"\n', "src/textio/LineStore.cpp:",
             "db is not below textio"),
            ("Qt in the engine", "generator/RowProgram.h", "#include <QString>\n",
             "src/generator/RowProgram.h:", "<QString> is Qt"),
            ("a database client outside db", "run/GenerateRows.cpp", "#include <sqlite3.h>\n",
             "src/run/GenerateRows.cpp:", "<sqlite3.h> is SQLite"),
            ("the option parser outside cli", "run/GenerateRun.cpp", "#include <CLI/CLI.hpp>\n",
             "src/run/GenerateRun.cpp:", "CLI11"),
            ("the viewer includes the main window", "viewer/ViewCSVFileForm.cpp",
             '#include "mainwindow/MainForm.h"\n', "src/viewer/ViewCSVFileForm.cpp:",
             "mainwindow is not below viewer"),
            ("a folder that is no layer", "extra/Extra.cpp", '#include "rtl/Strings.h"\n',
             "src/extra:", "no layer"),
            ("an include from no layer", "cli/qvrn.cpp", '#include "tools/Helper.h"\n',
             "src/cli/qvrn.cpp:", '"tools/Helper.h" is in no layer'),
        ]
        for number, (what, name, text, where, message) in enumerate(cases):
            with self.subTest(what):
                src = self.copy("src%d" % number)
                plant(src, name, text)
                faults = check_layers.check(src)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(where), faults[0])
                self.assertIn(message, faults[0])

    def test_the_program_exits_1_on_a_fault_and_0_without(self):
        src = self.copy("src")
        self.assertEqual(check_layers.main(["check_layers.py", src]), 0)
        plant(src, "containers/IntList.h", '#include "generator/RowProgram.h"\n')
        self.assertEqual(check_layers.main(["check_layers.py", src]), 1)


if __name__ == "__main__":
    unittest.main()
