#!/usr/bin/python3
"""scripts/qvrn-dask.py against the real qvrn: the parts of a seeded run, made as tasks on a
Dask cluster and joined, equal the run made on one machine byte for byte; the parts of a data
set, joined file by file, equal the data set made on one machine.

usage: qvrn_dask_test.py QVRN_BINARY [QVRN_DASK_SCRIPT]

Exits 77 (CTest's skip) with a message when Dask (Debian's python3-distributed) is missing.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
QVRN = None
SCRIPT = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "qvrn-dask.py"))
SKIP = 77

# A run with every kind of input the parts have to carry over: rotate lists whose positions
# run on from part to part, a macro tag, a hidden column referred to by another, row numbers,
# date and time ranges. 10,003 rows: not divisible by 4, more than two blocks of 4096 rows,
# so the slices start inside blocks.
RUN = ["--seed", "20261215", "--eol", "unix", "--alias", "@",
       "-c", "id=%%ROW%%", "-c", "first=<FIRST>", "-c", "last=<LAST>",
       "-c", r"email=%%=first%%\.%%=last%%%%ROW:1000,3%%@example\.com",
       "-c", "code=<D>-<D>", "-c", "@secret=[A-Z]{3,6}", "-c", "copy=%%=@secret%%",
       "-c", "born=%%DATE:1950-01-01,2005-12-31%%",
       "-c", "seen=%%DATETIME:2015-01-01 00:00:00,2024-12-31 23:59:59%%",
       "-m", "<D>=[0-9]{2}", "-r", "<FIRST>=first.txt", "-r", "<LAST>=last.txt"]

# A data set in a folder of its own, so that its rotate list is read from the data set file's
# folder and not from the folder the script runs in: rows of a table of its own that several
# blocks of rows cut, rows made per parent row that copy a value of a parent and of a random
# row of another table, a table whose name holds a dot, a table of fewer rows than parts (its
# part 1 holds only the header), quotes and delimiters inside values.
DATA_SET = """seed = 424242
macros = ["<D>=[0-9]{2}"]
rotates = ["<CITY>=cities.txt"]

[[table]]
name = "customers"
rows = 1501
key = "id"
columns = ["id=%%ROW%%", "name=[A-Z][a-z]{2,8}", "city=<CITY>", "code=<D>-<D>",
           "since=%%DATE:2020-01-01,2024-12-31%%"]

[[table]]
name = "sales.products"
rows = 37
key = "id"
columns = ["id=%%ROW%%", "price=%%NUM:1.00,99.99%%", "label=(A|B|C) \\"x\\",y"]

[[table]]
name = "orders"
parent = "customers"
per_parent = [0, 5]
key = "id"
columns = ["id=%%ROW%%", "customer=%%PARENT:id%%", "city=%%PARENT:city%%",
           "product=%%REF:sales.products.id%%", "price=%%REF:sales.products.price%%"]

[[table]]
name = "flags"
rows = 2
columns = ["on=(yes|no)"]
"""
DATA_SET_ROWS = {"customers": 1501, "sales.products": 37, "flags": 2, "orders": None}


class QvrnDaskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        with open(os.path.join(d, "first.txt"), "wb") as f:
            f.write(b"Ann\r\nBoris\r\nChidi\r\nDana\r\nEmeka\r\nFrida\r\nGus\r\n")
        with open(os.path.join(d, "last.txt"), "wb") as f:
            f.write(b"Lee\nMoreno\nNg\nOkafor\nPetrov\n")
        os.mkdir(os.path.join(d, "set"))
        with open(os.path.join(d, "set", "cities.txt"), "wb") as f:
            f.write(b"Oslo\r\nLima\r\nNairobi\r\nHanoi\r\n")
        with open(os.path.join(d, "set", "shop.toml"), "w") as f:
            f.write(DATA_SET)
        with open(os.path.join(d, "set", "unseeded.toml"), "w") as f:
            f.write(DATA_SET.replace("seed = 424242\n", ""))
        with open(os.path.join(d, "set", "refused.toml"), "w") as f:
            f.write(DATA_SET.replace("%%REF:sales.products.id%%", "%%REF:sales.prodcts.id%%"))
        with open(os.path.join(d, "set", "unlisted.toml"), "w") as f:
            f.write(DATA_SET.replace("cities.txt", "towns.txt"))
        # A qvrn whose part 2 writes a file more than the other parts: parts of different
        # data sets, which no join can make whole.
        cls.uneven_qvrn = os.path.join(d, "uneven-qvrn")
        with open(cls.uneven_qvrn, "w") as f:
            f.write('#!/bin/sh\n"%s" "$@" || exit $?\n'
                    'for a; do out=$a; done\n'
                    'case " $* " in *" --part 2/"*) : > "$out/extra.csv";; esac\n' % QVRN)
        os.chmod(cls.uneven_qvrn, 0o755)
        # One cluster, started here, serves the cases that reach it by its address; the first
        # case lets the script start its own.
        from distributed import LocalCluster

        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                   protocol="tcp", dashboard_address=None)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()
        cls.dir.cleanup()

    def qvrn(self, args):
        p = subprocess.run([QVRN] + args + ["--quiet"], cwd=self.dir.name, capture_output=True)
        self.assertEqual(p.returncode, 0, p.stderr.decode())
        return p.stdout

    def dask(self, options, args, own_cluster=False):
        """Runs the script in the test's folder; returns (exit status, stdout, stderr)."""
        where = [] if own_cluster else ["--scheduler", self.cluster.scheduler_address]
        p = subprocess.run([sys.executable, SCRIPT, "--qvrn", QVRN] + where + options + ["--"] + args,
                           cwd=self.dir.name, capture_output=True, timeout=120)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")

    def assertJoinedEqualsWhole(self, joined, whole, rows):
        self.assertEqual(whole.count(b"\n"), rows + 1)  # the header and every row
        self.assertSameBytes(joined, whole)

    def assertSameBytes(self, joined, whole):
        if joined != whole:
            a, b = joined.split(b"\n"), whole.split(b"\n")
            at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            self.fail("joined output differs from the whole run at line %d:\n  joined: %r\n"
                      "  whole:  %r\n(%d and %d lines)" % (at + 1, a[at] if at < len(a) else None,
                                                          b[at] if at < len(b) else None,
                                                          len(a), len(b)))

    def test_four_parts_on_a_local_cluster_equal_the_whole_run(self):
        args = RUN + ["-n", "10003"]
        whole = self.qvrn(args)
        out = os.path.join(self.dir.name, "joined.csv")
        status, _, err = self.dask(["--parts", "4", "-o", out], args, own_cluster=True)
        self.assertEqual(status, 0, err)
        with open(out, "rb") as f:
            self.assertJoinedEqualsWhole(f.read(), whole, 10003)
        self.assertIn("4 parts joined into", err)

    def test_parts_equal_the_whole_run_in_every_way_of_joining(self):
        # (what varies, script options, extra qvrn arguments, rows)
        cases = [
            ("more parts than rows, to standard output", ["--parts", "7"], [], 5),
            ("parts through a shared folder", ["--parts", "3", "--shared-dir", "."], [], 1001),
            ("a byte-order mark, once at the start", ["--parts", "3"], ["--bom"], 50),
        ]
        for name, options, extra, rows in cases:
            with self.subTest(name):
                args = RUN + extra + ["-n", str(rows)]
                status, joined, err = self.dask(options + ["--quiet"], args)
                self.assertEqual(status, 0, err)
                self.assertJoinedEqualsWhole(joined, self.qvrn(args), rows)
                self.assertEqual(err, "")
                self.assertEqual([f for f in os.listdir(self.dir.name) if "part" in f], [])

    def test_without_a_seed_every_part_gets_the_same_one(self):
        args = [a for a in RUN if a not in ("--seed", "20261215")] + ["-n", "300"]
        status, joined, err = self.dask(["--parts", "3"], args)
        self.assertEqual(status, 0, err)
        seed = re.search(r"every part uses --seed (\d+)", err)
        self.assertIsNotNone(seed, err)
        self.assertJoinedEqualsWhole(joined, self.qvrn(args + ["--seed", seed.group(1)]), 300)

    def test_failures_name_the_part_and_leave_the_output_alone(self):
        out = os.path.join(self.dir.name, "kept.csv")
        with open(out, "wb") as f:
            f.write(b"old\n")
        # (what is wrong, script options, qvrn arguments, exit status, words of the message)
        cases = [
            ("unreadable rotate file", ["--parts", "3"], ["-n", "9", "-r", "<X>=missing.txt"], 1,
             r'part [1-3] of 3 failed \(qvrn exit status 1\): qvrn: .*"missing\.txt"'),
            ("argument qvrn refuses", ["--parts", "2"], ["-n", "many"], 2,
             r"part [12] of 2 failed \(qvrn exit status 2\): qvrn: .*many"),
            ("no qvrn on the worker", ["--parts", "2", "--qvrn", "/nonexistent/qvrn"], ["-n", "4"],
             1, r"part [12] of 2 failed: cannot run /nonexistent/qvrn on worker"),
            ("output given to qvrn", ["--parts", "2"], ["-n", "4", "-o", "x.csv"], 2,
             r"give the joined output with qvrn-dask.py's -o"),
            ("--part given to qvrn", ["--parts", "2"], ["-n", "4", "--part", "1/2"], 2,
             r".*every task its own --part"),
            ("no scheduler there", ["--parts", "2", "--scheduler", "tcp://127.0.0.1:9",
                                    "--connect-timeout", "1"], ["-n", "4"], 1,
             r"cannot connect to the scheduler at tcp://127\.0\.0\.1:9"),
        ]
        for name, options, args, want_status, words in cases:
            with self.subTest(name):
                status, _, err = self.dask(options + ["-o", out], args)
                self.assertEqual(status, want_status, err)
                self.assertRegex(err, r"(?m)^qvrn-dask: " + words)
                self.assertNotIn("Traceback", err)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"old\n")
                self.assertEqual([f for f in os.listdir(self.dir.name) if "qvrn-" in f], [])

    def data_set(self, folder):
        """The files of a data set folder by name."""
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
        return files

    def whole_data_set(self, args):
        out = tempfile.mkdtemp(dir=self.dir.name, prefix="whole-")
        self.qvrn(args + ["-o", out])
        return self.data_set(out)

    def assertDataSetsEqual(self, joined, whole, extension=".csv"):
        """Both folders hold one file per table of DATA_SET, with the same bytes."""
        self.assertEqual(sorted(whole), sorted(t + extension for t in DATA_SET_ROWS))
        self.assertEqual(sorted(joined), sorted(whole))
        for table, rows in DATA_SET_ROWS.items():
            name = table + extension
            with self.subTest(file=name):
                if rows is not None:  # a header, unless JSON Lines, and every row
                    self.assertEqual(whole[name].count(b"\n"), rows + (extension == ".csv"))
                self.assertSameBytes(joined[name], whole[name])

    def assertNoStagingLeft(self, *folders):
        for folder in folders:
            if os.path.isdir(folder):
                self.assertEqual([f for f in os.listdir(folder) if "qvrn-" in f], [], folder)

    def test_a_data_set_in_parts_equals_the_whole_data_set_file_by_file(self):
        # (what varies, script options, qvrn arguments after --dataset FILE, an output folder
        # that is there already)
        cases = [
            ("the file's seed, parts sent back", ["--parts", "3"], [], False),
            ("--seed, JSON Lines, a shared folder", ["--parts", "3", "--shared-dir", "."],
             ["--seed", "77", "--jsonl"], False),
            ("a byte-order mark, more parts than rows", ["--parts", "4"],
             ["--bom", "--eol", "unix", "-d", ";"], False),
            ("into a folder with files of its own", ["--parts", "2"], ["--threads", "1"], True),
        ]
        for name, options, extra, existing in cases:
            with self.subTest(name):
                args = ["--dataset", os.path.join("set", "shop.toml")] + extra
                out = tempfile.mkdtemp(dir=self.dir.name, prefix="joined-")
                if existing:
                    with open(os.path.join(out, "customers.csv"), "wb") as f:
                        f.write(b"old\n")
                    with open(os.path.join(out, "notes.txt"), "wb") as f:
                        f.write(b"mine\n")
                else:
                    os.rmdir(out)
                status, _, err = self.dask(options + ["-o", out], args)
                self.assertEqual(status, 0, err)
                joined = self.data_set(out)
                if existing:
                    self.assertEqual(joined.pop("notes.txt"), b"mine\n")
                self.assertDataSetsEqual(joined, self.whole_data_set(args),
                                         ".jsonl" if "--jsonl" in extra else ".csv")
                self.assertRegex(err, r"(?m)^qvrn-dask: %s parts joined into .* \(4 files, "
                                 r"\d+ bytes\)$" % options[1])
                self.assertNotIn("every part uses --seed", err)
                self.assertNoStagingLeft(self.dir.name, out)

    def test_a_data_set_without_any_seed_gives_every_part_the_same_one(self):
        args = ["--dataset", "set/unseeded.toml"]
        out = os.path.join(self.dir.name, "unseeded")
        status, _, err = self.dask(["--parts", "3", "-o", out], args)
        self.assertEqual(status, 0, err)
        seed = re.search(r"nor in set/unseeded\.toml; every part uses --seed (\d+)", err)
        self.assertIsNotNone(seed, err)
        self.assertDataSetsEqual(self.data_set(out), self.whole_data_set(args + ["--seed",
                                                                               seed.group(1)]))

    def test_a_failed_data_set_leaves_no_output_files(self):
        shop = ["--dataset", "set/shop.toml"]
        # (what is wrong, script options, qvrn arguments, whether the parts run, exit status,
        # words of the message); a run that fails after its parts ran is tried into a folder
        # that is there and one that is not, one refused before into the first alone.
        cases = [
            ("a data set qvrn refuses", ["--parts", "3"], ["--dataset", "set/refused.toml"],
             True, 2, r'part [1-3] of 3 failed \(qvrn exit status 2\): qvrn: .*refused\.toml.*'
             r'"orders".*sales\.prodcts'),
            ("a rotate list missing from the data set's folder", ["--parts", "2"],
             ["--dataset", "set/unlisted.toml"], True, 1,
             r'part [12] of 2 failed \(qvrn exit status 1\): qvrn: .*"set/towns\.txt"'),
            ("parts that write different files", ["--parts", "3", "--qvrn", self.uneven_qvrn],
             shop, True, 1, r"part 2 of 3 wrote other files than part 1 \(with extra\.csv\)"),
            ("no data set file", ["--parts", "2"], ["--dataset", "set/none.toml"], False, 2,
             r"cannot read the data set file set/none\.toml"),
            ("into SQLite", ["--parts", "2"], shop + ["--sqlite", "shop.db"], False, 2,
             r"a data set is split into parts only as files: .* with --sqlite"),
            ("into PostgreSQL", ["--parts", "2"], shop + ["--postgres", "dbname=x"], False, 2,
             r"a data set is split into parts only as files: .* with --postgres"),
            ("a check, which makes nothing", ["--parts", "2"], shop + ["--check"], False, 2,
             r"--check makes no data set to split: run qvrn --check --dataset set/shop\.toml"),
        ]
        kept = os.path.join(self.dir.name, "kept")
        os.mkdir(kept)
        with open(os.path.join(kept, "customers.csv"), "wb") as f:
            f.write(b"old\n")
        absent = os.path.join(self.dir.name, "absent")
        for name, options, args, parts_run, want_status, words in cases:
            for out in (kept, absent) if parts_run else (kept,):
                with self.subTest(name, output=os.path.basename(out)):
                    status, _, err = self.dask(options + ["-o", out], args)
                    self.assertEqual(status, want_status, err)
                    self.assertRegex(err, r"(?m)^qvrn-dask: " + words)
                    self.assertNotIn("Traceback", err)
                    self.assertEqual(self.data_set(kept), {"customers.csv": b"old\n"})
                    self.assertFalse(os.path.exists(absent))
                    self.assertFalse(os.path.exists(os.path.join(self.dir.name, "shop.db")))
                    self.assertNoStagingLeft(self.dir.name, kept)

    def test_a_data_set_needs_an_output_folder(self):
        shop = ["--dataset", "set/shop.toml"]
        a_file = os.path.join(self.dir.name, "a-file")
        with open(a_file, "wb") as f:
            f.write(b"old\n")
        # (what is wrong, script options, exit status, words of the message)
        cases = [
            ("no -o", ["--parts", "2"], 2, r"a data set needs -o DIR"),
            ("-o names a file", ["--parts", "2", "-o", a_file], 1,
             r"cannot write the data set into .*a-file: it is a file, not a folder"),
        ]
        for name, options, want_status, words in cases:
            with self.subTest(name):
                status, out, err = self.dask(options, shop)
                self.assertEqual(status, want_status, err)
                self.assertRegex(err, r"(?m)^qvrn-dask: " + words)
                self.assertEqual(out, b"")
                with open(a_file, "rb") as f:
                    self.assertEqual(f.read(), b"old\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    QVRN = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2:
        SCRIPT = os.path.abspath(sys.argv[2])
    os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "error")  # before Dask reads its settings
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("SKIPPED: Dask is not installed for %s (Debian package python3-distributed; "
              "scripts/install-deps.sh installs it)" % sys.executable, file=sys.stderr)
        sys.exit(SKIP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
