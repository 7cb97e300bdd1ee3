#!/usr/bin/env python3
"""Writes people.csv, the fixture of the inference tests: 3000 rows of made-up people with
whole and decimal numbers, dates, moments, e-mails, codes, categories (with a few values met
fewer than 10 times, which an inference must never copy), UUIDs, free text and NULLs. Every
value is drawn here from a seeded random source; run it again to get the same file.

usage: make_people.py [OUT]     (default: people.csv beside this script)
"""

import csv
import datetime
import math
import os
import random
import sys
import uuid

ROWS = 3000
SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da", "fe", "go"]
WORDS = ["blue", "tree", "quick", "river", "stone", "light", "paper", "north", "green", "open"]
# Statuses and countries: the common ones, then rare ones (fewer than 10 rows each).
STATUSES = [("active", 60), ("inactive", 25), ("pending", 14)]
RARE_STATUSES = ["suspended-xq", "archived-zv"]
COUNTRIES = [("DE", 40), ("FR", 25), ("NL", 20), ("BE", 14)]
RARE_COUNTRIES = ["LI", "MC", "SM", "VA", "AD"]


def name(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4)))


def weighted(rng, pairs):
    return rng.choices([v for v, _ in pairs], weights=[w for _, w in pairs])[0]


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "people.csv")
    rng = random.Random(20261216)
    rare = {}
    # Rows that get a rare value: a few of each, at random places.
    for value in RARE_STATUSES:
        for row in rng.sample(range(ROWS), rng.randint(2, 6)):
            rare.setdefault(row, {})["status"] = value
    for value in RARE_COUNTRIES:
        for row in rng.sample(range(ROWS), rng.randint(1, 4)):
            rare.setdefault(row, {})["country"] = value
    start = datetime.date(2019, 3, 7)
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["id", "email", "code", "amount", "age", "signed_up", "last_login",
                    "status", "country", "rating", "token", "note"])
        for row in range(ROWS):
            email = "%s.%s%d@%s.com" % (name(rng), name(rng), row, rng.choice(["mail", "post", "web"]))
            code = "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZ") for _ in range(2)) + \
                "%04d" % rng.randint(0, 9999)
            amount = "%.2f" % min(99999.99, math.exp(rng.gauss(4.0, 0.8)))
            age = str(min(99, max(18, int(round(rng.gauss(42, 12))))))
            signed = start + datetime.timedelta(days=rng.randint(0, 1700))
            login = datetime.datetime(2024, 1, 1) + datetime.timedelta(seconds=rng.randint(0, 86400 * 300))
            status = rare.get(row, {}).get("status") or weighted(rng, STATUSES)
            country = rare.get(row, {}).get("country") or weighted(rng, COUNTRIES)
            rating = "" if rng.random() < 0.2 else str(rng.randint(1, 5))
            token = str(uuid.UUID(int=rng.getrandbits(128), version=4))
            note = "" if rng.random() < 0.35 else " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 6)))
            values = [str(row + 1), email, code, amount, age, signed.isoformat(),
                      login.strftime("%Y-%m-%d %H:%M:%S"), status, country, rating, token, note]
            # NULL is an empty field: csv quotes only values that need it.
            w.writerow(values)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
