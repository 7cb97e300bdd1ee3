#!/usr/bin/env python3
"""Proves that check_dataset.py rejects the faults a data set run can make: each case changes
one thing in a small good data set's files and names the message the checker must give.

usage: python3 test_check_dataset.py
"""

import os
import tempfile
import unittest

import check_dataset as cd

DOC = """
[[table]]
name = "people"
rows = 3
key = "id"
columns = ["id=%%ROW%%", "since=%%DATE:2020-01-01,2020-12-31%%"]

[[table]]
name = "things"
rows = 2
key = "id"
columns = ["id=%%ROW%%", "price=%%NUM:1,9%%"]

[[table]]
name = "orders"
parent = "people"
per_parent = [0, 2]
key = "id"
columns = ["id=%%ROW%%", "person=%%PARENT:id%%", "since=%%PARENT:since%%",
           "thing=%%REF:things.id%%", "price=%%REF:things.price%%"]
"""

GOOD = {
    "people": ["id,since", "1,2020-03-01", "2,2020-05-02", "3,2020-07-03"],
    "things": ["id,price", "1,4", "2,7"],
    "orders": ["id,person,since,thing,price",
               "1,1,2020-03-01,2,7", "2,1,2020-03-01,1,4", "3,3,2020-07-03,1,4"],
}


def quoted(line):
    return ",".join('"%s"' % v for v in line.split(","))


class CheckDataset(unittest.TestCase):
    def run_check(self, files, counts=None):
        with tempfile.TemporaryDirectory() as d:
            doc = os.path.join(d, "shop.toml")
            with open(doc, "w") as f:
                f.write(DOC)
            for name, lines in files.items():
                with open(os.path.join(d, name + ".csv"), "w", newline="") as f:
                    f.write("".join(quoted(x) + "\r\n" for x in lines))
            return cd.check(doc, d, counts or {})

    def test_good_files_pass_with_their_row_counts(self):
        self.assertEqual(self.run_check(GOOD), {"people": 3, "things": 2, "orders": 3})

    def test_faults_are_named(self):
        cases = [
            ("a parent key that is no row", "orders", 3, "3,4,2020-07-03,1,4", "no row of people"),
            ("a copied date of another parent", "orders", 1, "1,1,2020-05-02,2,7", "no row of people"),
            ("a price of another product", "orders", 2, "2,1,2020-03-01,1,7", "no row of things"),
            ("a product that is no row", "orders", 2, "2,1,2020-03-01,3,4", "no row of things"),
            ("parents out of order", "orders", 1, "1,3,2020-07-03,2,7", "after one of parent row 3"),
            ("a key twice", "people", 2, "1,2020-05-02", "key ('1',) twice"),
            ("a value missing", "things", 1, "1", "1 values, expected 2"),
            ("a wrong header", "things", 0, "id,cost", "header"),
        ]
        for what, table, at, line, message in cases:
            with self.subTest(what):
                files = {k: list(v) for k, v in GOOD.items()}
                files[table][at] = line
                with self.assertRaises(cd.Fault) as e:
                    self.run_check(files)
                self.assertIn(message, str(e.exception))

    def test_counts_per_parent_and_in_all(self):
        too_many = {k: list(v) for k, v in GOOD.items()}
        too_many["orders"].insert(3, "4,1,2020-03-01,1,4")
        with self.assertRaises(cd.Fault) as e:
            self.run_check(too_many)
        self.assertIn("parent row 1 has 3 rows, expected 0 to 2", str(e.exception))
        lost = {k: list(v) for k, v in GOOD.items()}
        del lost["people"][-1]
        with self.assertRaises(cd.Fault) as e:
            self.run_check(lost)
        self.assertIn("2 rows, expected 3", str(e.exception))
        with self.assertRaises(cd.Fault) as e:
            self.run_check(GOOD, {"orders": 4})
        self.assertIn("3 rows, expected 4", str(e.exception))


if __name__ == "__main__":
    unittest.main()
