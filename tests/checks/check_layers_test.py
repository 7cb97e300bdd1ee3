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
            ("the TOML reader outside dataset", "cli/qvrn.cpp", "#include <toml++/toml.h>\n",
             "src/cli/qvrn.cpp:", "<toml++/toml.h> is toml++, which only dataset use"),
            ("the viewer includes the main window", "viewer/ViewCSVFileForm.cpp",
             '#include "mainwindow/MainForm.h"\n', "src/viewer/ViewCSVFileForm.cpp:",
             "mainwindow is not below viewer"),
            ("a folder that is no layer", "extra/Extra.cpp", '#include "rtl/Strings.h"\n',
             "src/extra:", "no layer"),
            ("an include from no layer", "cli/qvrn.cpp", '#include "tools/Helper.h"\n',
             "src/cli/qvrn.cpp:", '"tools/Helper.h" is in no layer'),
            ("a layer above included in angle brackets", "rtl/Strings.cpp",
             "#include <run/GenerateRun.h>\n", "src/rtl/Strings.cpp:",
             'rtl includes "run/GenerateRun.h": run is not below rtl'),
            ("a path that climbs back into a layer above", "rtl/Strings.cpp",
             '#include "rtl/../run/GenerateRun.h"\n', "src/rtl/Strings.cpp:",
             'rtl includes "rtl/../run/GenerateRun.h": run is not below rtl'),
        ]
        for number, (what, name, text, where, message) in enumerate(cases):
            with self.subTest(what):
                src = self.copy("src%d" % number)
                plant(src, name, text)
                faults = check_layers.check(src)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(where), faults[0])
                self.assertIn(message, faults[0])

    def test_the_build_and_layers_must_agree_on_the_order(self):
        # Each case replaces a line of src/CMakeLists.txt: the build then links or names a
        # layer against LAYERS.
        cases = [
            ("a layer links one beside it", "quorvane_layer(textio quorvane_rtl)",
             "quorvane_layer(textio quorvane_rtl quorvane_progress)",
             "textio links progress, which LAYERS does not put below textio"),
            ("db links layers below the one it is built on", "quorvane_layer(db quorvane_run ",
             "quorvane_layer(db quorvane_run quorvane_generator quorvane_settings ",
             None),  # below run already: no fault
            ("a layer links one above it through the core", "quorvane_layer(profile)",
             "quorvane_layer(profile quorvane_core)",
             "profile links generator, which LAYERS does not put below profile"),
            ("a layer LAYERS names is not built", "quorvane_layer(containers quorvane_rtl)",
             "", "builds no layer containers"),
            ("the build makes a layer LAYERS does not name",
             "quorvane_layer(progress quorvane_rtl)",
             "quorvane_layer(progress quorvane_rtl)\nquorvane_layer(extra quorvane_rtl)",
             "builds a layer extra that LAYERS"),
        ]
        for number, (what, old, new, message) in enumerate(cases):
            with self.subTest(what):
                src = self.copy("build%d" % number)
                path = os.path.join(src, "CMakeLists.txt")
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(old, text)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new, 1))
                faults = check_layers.check(src)
                if message is None:
                    self.assertEqual(faults, [])
                    continue
                self.assertTrue(faults, "no fault for: " + what)
                self.assertTrue(all(f.startswith("src/CMakeLists.txt: ") for f in faults),
                                faults)
                self.assertTrue(any(message in f for f in faults), faults)

    def test_the_program_exits_1_on_a_fault_and_0_without(self):
        src = self.copy("src")
        self.assertEqual(check_layers.main(["check_layers.py", src]), 0)
        plant(src, "containers/VHashedStringList.h", '#include "generator/RowProgram.h"\n')
        self.assertEqual(check_layers.main(["check_layers.py", src]), 1)


if __name__ == "__main__":
    unittest.main()
