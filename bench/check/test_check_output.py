#!/usr/bin/env python3
"""Proves that check_output.py rejects the faults a generator can make: each case corrupts one
line of a small good file and names the message the checker must give.

usage: python3 test_check_output.py
"""

import datetime
import os
import random
import tempfile
import unittest

import check_output as co

ROTATE = [b"City 1", b"City 2", b"City 3", b"City 4", b"City 5"]
# W4's two lists differ in length, so their cycles run out of step.
FIRST = [b"Ann", b"Bob", b"Cleo", b"Dmitri"]
LAST = [b"Lee", b"Moreno", b"Ng"]
ROTATE_FILES = {"W3": [ROTATE], "W4": [FIRST, LAST]}
COUNTRIES = ["US", "GB", "DE", "FR", "ES", "IT", "NL", "PL", "SE", "CA"]


def put(line, at, value):
    """LINE with its value number AT replaced by VALUE."""
    values = line.split(",")
    values[at] = '"%s"' % value
    return ",".join(values)


def w4_row(line, **changes):
    """A W4 row with some values changed and its email rebuilt from them, so that only the
    changed values are at fault."""
    names = [c.name for c in co.WORKLOADS["W4"]]
    values = dict(zip(names, (v.strip('"') for v in line.split(","))))
    values.update(changes)
    values["email"] = "%(first_name)s.%(last_name)s%(id)s@example.com" % values
    return ",".join('"%s"' % values[n] for n in names)


def good_rows(workload, rows, seed=7):
    """Rows of a workload made here with Python's random, independent of any program."""
    rnd = random.Random(seed)
    up = lambda n: "".join(rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(n))
    low = lambda n: up(n).lower()
    dig = lambda n: "".join(rnd.choice("0123456789") for _ in range(n))
    order = ROTATE[:]
    rnd.shuffle(order)
    firsts, lasts = FIRST[:], LAST[:]
    rnd.shuffle(firsts)
    rnd.shuffle(lasts)
    day = lambda first, span: datetime.date.fromordinal(first.toordinal() + rnd.randint(0, span))
    out = []
    for r in range(1, rows + 1):
        if workload == "W4":
            first, last = firsts[(r - 1) % len(firsts)].decode(), lasts[(r - 1) % len(lasts)].decode()
            values = [str(r), first, last, "%s.%s%d@example.com" % (first, last, r),
                      "+1-%s%s-%s-%s" % (rnd.choice("23456789"), dig(2), dig(3), dig(4)),
                      day(datetime.date(1950, 1, 1), 20453).isoformat(), rnd.choice(COUNTRIES),
                      "%s %02d:%02d:%02d" % (day(datetime.date(2015, 1, 1), 3652).isoformat(),
                                             rnd.randint(0, 23), rnd.randint(0, 59),
                                             rnd.randint(0, 59))]
        elif workload == "W1":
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
        names = [c.name for c in co.WORKLOADS[workload]]
        body = "".join(line + "\r\n" for line in lines) if text is None else text
        if header:
            body = ",".join('"%s"' % n for n in names) + "\r\n" + body
        path = os.path.join(self.dir.name, "out.csv")
        with open(path, "wb") as f:
            f.write(body.encode())
        try:
            co.check_file(path, co.Checker(workload, rows, ROTATE_FILES.get(workload, [])))
        except co.Bad as e:
            return str(e)
        return None

    def test_good_files_pass_with_any_block_size(self):
        for workload in ("W1", "W2", "W3", "W4"):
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
            ("W4", 11, lambda l: l.replace("11@", "12@"), "line 12 (row 11): email is not"),
            ("W4", 11, lambda l: put(l, 3, "X" + l.split(",")[3].strip('"')), "email is not"),
            ("W4", 11, lambda l: put(l, 3, l.split(",")[3].strip('"').replace(".com", ".org")),
             "email value"),
            ("W4", 30, lambda l: w4_row(l, id="31"), "row 30: id is 31, expected 30"),
            ("W4", 14, lambda l: w4_row(l, first_name="Ann" if "Ann" not in l else "Bob"),
             "row 14: first_name is"),
            ("W4", 14, lambda l: w4_row(l, last_name="Zhou"), "row 14: last_name is 'Zhou'"),
            ("W4", 9, lambda l: put(l, 4, "+1-123-456-7890"), "phone value"),
            ("W4", 9, lambda l: put(l, 4, "+1-234-567-890"), "phone value"),
            ("W4", 9, lambda l: put(l, 4, "1-234-567-8901"), "phone value"),
            ("W4", 9, lambda l: put(l, 6, "UK"), "country value"),
            ("W4", 9, lambda l: put(l, 6, "us"), "country value"),
            ("W4", 9, lambda l: put(l, 5, "1980-1-01"), "birth_date value"),
            ("W4", 9, lambda l: put(l, 7, "2020-01-01 24:00:00"), "signup_ts value"),
            ("W4", 9, lambda l: put(l, 7, "2020-01-01T10:00:00"), "signup_ts value"),
            ("W4", 9, lambda l: put(l, 7, "2020-01-01 10:00"), "signup_ts value"),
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
        # (workload, rotate column, its index, fault words for the first rows' cycle)
        for workload, name, at, n in (("W3", "City", 4, 5), ("W4", "first_name", 1, 4),
                                      ("W4", "last_name", 2, 3)):
            with self.subTest(workload=workload, column=name):
                lines = good_rows(workload, 12)
                # The first n rows must hold the n lines once each.
                second = lines[0].split(",")[at].strip('"')
                swapped = lines[:]
                swapped[1] = (w4_row(swapped[1], **{name: second}) if workload == "W4"
                              else put(swapped[1], at, second))
                self.assertIn("first %d %s values are not the %d rotate lines once each"
                              % (n, name, n), self.check(workload, swapped, 12))
                # Fewer rows than lines: every value must still be a line of the file.
                self.assertIsNone(self.check(workload, lines[:2], 2))
                stray = lines[:2]
                stray[1] = (w4_row(stray[1], **{name: "Town"}) if workload == "W4"
                            else put(stray[1], at, "Town"))
                self.assertIn("%s value 'Town' is no line of its rotate file" % name,
                              self.check(workload, stray, 2))

    def test_dates_must_be_real_and_in_range(self):
        cases = [
            ("W3", 5, "1999-12-31", "Date 1999-12-31 lies outside"),
            ("W3", 5, "2021-01-01", "outside"),
            ("W3", 5, "2001-02-29", "no calendar date"),
            ("W3", 5, "2001-13-01", "no calendar date"),
            ("W4", 5, "1949-12-31", "birth_date 1949-12-31 lies outside"),
            ("W4", 5, "2006-01-01", "outside"),
            ("W4", 5, "1951-02-29", "no calendar date"),
            ("W4", 7, "2014-12-31 23:59:59", "signup_ts 2014-12-31 lies outside"),
            ("W4", 7, "2025-01-01 00:00:00", "outside"),
            ("W4", 7, "2019-02-29 12:00:00", "no calendar date"),
        ]
        for workload, at, bad, words in cases:
            lines = good_rows(workload, 10)
            lines[3] = put(lines[3], at, bad)
            with self.subTest(date=bad):
                self.assertIn(words, self.check(workload, lines, 10))
        # Both ends of each range are in it.
        lines = good_rows("W4", 10)
        lines[2] = put(put(lines[2], 5, "1950-01-01"), 7, "2015-01-01 00:00:00")
        lines[3] = put(put(lines[3], 5, "2005-12-31"), 7, "2024-12-31 23:59:59")
        self.assertIsNone(self.check("W4", lines, 10))


if __name__ == "__main__":
    unittest.main()
