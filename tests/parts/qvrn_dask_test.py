#!/usr/bin/python3
"""scripts/qvrn-dask.py against the real qvrn: the parts of a seeded run, made as tasks on a
Dask cluster and joined, equal the run made on one machine byte for byte.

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


class QvrnDaskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        with open(os.path.join(d, "first.txt"), "wb") as f:
            f.write(b"Ann\r\nBoris\r\nChidi\r\nDana\r\nEmeka\r\nFrida\r\nGus\r\n")
        with open(os.path.join(d, "last.txt"), "wb") as f:
            f.write(b"Lee\nMoreno\nNg\nOkafor\nPetrov\n")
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
