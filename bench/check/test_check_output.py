#!/usr/bin/env python3
"""Proves that check_output.py rejects the faults a generator can make: each case corrupts one
line of a small good file and names the message the checker must give.

usage: python3 test_check_output.py
"""

import os
import random
import tempfile
import unittest

import check_output as co

ROTATE = [b"City 1", b"City 2", b"City 3", b"City 4", b"City 5"]


def good_rows(workload, rows, seed=7):
    """Rows of a workload made here with Python's random, independent of any program."""
    rnd = random.Random(seed)
    up = lambda n: "".join(rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(n))
    low = lambda n: up(n).lower()
    dig = lambda n: "".join(rnd.choice("0123456789") for _ in range(n))
    order = ROTATE[:]
    rnd.shuffle(order)
    out = []
    for r in range(1, rows + 1):
        if workload == "W1":
            values = [dig(6), up(rnd.randint(5, 10))]
        else:
            name = up(1) + low(rnd.randint(3, 9))
            values = [str(r), name,
                      low(rnd.randint(5, 10)) + "@" + rnd.choice(["example", "test", "mail"])
                      + "." + rnd.choice(["com", "org", "net"]),
                      rnd.choice("123456789") + dig(rnd.randint(0, 4)) + "." + dig(2)]
            if workload == "W3":
                values += [order[(r - 1) % len(order)].decode(),
                           "20%02d-%02d-%02d" % (rnd.randint(0, 20), rnd.randint(1, 12),
                                                 rnd.randint(1, 28)), name]
        out.append(",".join('"%s"' % v for v in values))
    return out


class CheckOutputTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.old_block = co.BLOCK

    def tearDown(self):
        co.BLOCK = self.old_block

    def check(self, workload, lines, rows, text=None, header=True):
        names = [n for n, _ in co.WORKLOADS[workload]]
        body = "".join(line + "\r\n" for line in lines) if text is None else text
        if header:
            body = ",".join('"%s"' % n for n in names) + "\r\n" + body
        path = os.path.join(self.dir.name, "out.csv")
        with open(path, "wb") as f:
            f.write(body.encode())
        rotate = ROTATE if workload == "W3" else None
        try:
            co.check_file(path, co.Checker(workload, rows, rotate))
        except co.Bad as e:
            return str(e)
        return None

    def test_good_files_pass_with_any_block_size(self):
        for workload in ("W1", "W2", "W3"):
            lines = good_rows(workload, 40)
            for block in (co.BLOCK, 97, 1000):
                co.BLOCK = block
                with self.subTest(workload=workload, block=block):
                    self.assertIsNone(self.check(workload, lines, 40))

    def test_byte_order_mark_is_accepted(self):
        lines = good_rows("W1", 3)
        text = '\ufeff"Column1","Column2"\r\n' + "".join(l + "\r\n" for l in lines)
        self.assertIsNone(self.check("W1", None, 3, text=text, header=False))

    def test_each_fault_is_named(self):
        # (workload, row to corrupt (1-based), corruption, expected words of the message)
        cases = [
            ("W1", 5, lambda l: '"12345","ABCDE"', 'Column1 value \'12345\''),
            ("W1", 5, lambda l: '"123456","ABCDEFGHIJK"', "Column2 value"),
            ("W1", 5, lambda l: '"123456","ABcDE"', "Column2 value"),
            ("W1", 5, lambda l: '123456,"ABCDE"', "Column1 is not quoted"),
            ("W1", 5, lambda l: '"123456","ABCDE","X"', "has 3 fields"),
            ("W1", 5, lambda l: '"123456","ABCDE"\n', "does not end with CR LF"),
            ("W2", 30, lambda l: l.replace('"30"', '"31"', 1), "row 30: Id is 31, expected 30"),
            ("W2", 8, lambda l: l.replace("@", "@x", 1), "Email value"),
            ("W2", 8, lambda l: l.split(",")[0] + ',"Abc",' + ",".join(l.split(",")[2:]),
             "Name value"),
            ("W2", 8, lambda l: ",".join(l.split(",")[:3]) + ',"012.50"', "Amount value"),
            ("W2", 8, lambda l: ",".join(l.split(",")[:3]) + ',"123456.50"', "Amount value"),
            ("W3", 9, lambda l: l[:l.rfind(',"')] + ',"Zzzz"', "NameCopy differs"),
            ("W3", 12, lambda l: l.replace("City", "Town"), "City is"),
        ]
        for workload, row, corrupt, words in cases:
            for block in (co.BLOCK, 97):
                co.BLOCK = block
                lines = good_rows(workload, 40)
                lines[row - 1] = corrupt(lines[row - 1])
                with self.subTest(workload=workload, words=words, block=block):
                    message = self.check(workload, lines, 40)
                    self.assertIsNotNone(message)
                    self.assertIn(words, message)
                    if "line " in message:
                        self.assertIn("line %d " % (row + 1), message)

    def test_row_count_header_and_line_ends(self):
        lines = good_rows("W1", 10)
        self.assertIn("9 rows, expected 10", self.check("W1", lines[:9], 10))
        self.assertIn("11 rows, expected 10", self.check("W1", lines + lines[:1], 10))
        self.assertIn("expected the header", self.check("W1", lines, 10, header=False))
        text = "".join(l + "\r\n" for l in lines).rstrip("\r\n")
        self.assertIn("no line end", self.check("W1", None, 10, text=text))

    def test_rotate_order_must_be_a_repeating_permutation(self):
        lines = good_rows("W3", 12)
        # The first five rows must hold the five lines once each.
        swapped = lines[:]
        swapped[1] = swapped[1].replace(swapped[1].split(",")[4], swapped[0].split(",")[4])
        self.assertIn("not the 5 rotate lines once each", self.check("W3", swapped, 12))
        # Fewer rows than lines: every value must still be a line of the file.
        self.assertIsNone(self.check("W3", lines[:3], 3))
        stray = lines[:3]
        stray[2] = stray[2].replace("City", "Town")
        self.assertIn("no line of the rotate file", self.check("W3", stray, 3))

    def test_dates_must_be_real_and_in_range(self):
        for bad, words in (("1999-12-31", "outside"), ("2021-01-01", "outside"),
                           ("2001-02-29", "no calendar date"), ("2001-13-01", "no calendar date")):
            lines = good_rows("W3", 10)
            parts = lines[3].split(",")
            parts[5] = '"%s"' % bad
            lines[3] = ",".join(parts)
            with self.subTest(date=bad):
                self.assertIn(words, self.check("W3", lines, 10))


if __name__ == "__main__":
    unittest.main()
