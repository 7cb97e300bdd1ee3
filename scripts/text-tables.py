#!/usr/bin/env python3
"""Writes src/generator/TextTables.cpp: the tables of the text transforms (lower, upper, ascii).

    python3 scripts/text-tables.py UnicodeData.txt > src/generator/TextTables.cpp
    clang-format -i src/generator/TextTables.cpp

The case tables are Unicode's simple case mappings (fields 12 and 13 of UnicodeData.txt) of
every character of the Basic Multilingual Plane whose mapping stays in it, as runs of equal
difference. The ASCII table folds the Latin letters: a letter whose compatibility
decomposition is ASCII letters and combining marks becomes those letters (é e, Ǆ DZ, ﬁ fi),
and the letters without one that have a usual ASCII spelling are listed below (ß ss, Ø O).
"""
import sys
import unicodedata

# Latin letters with no decomposition and their usual ASCII spelling.
EXTRA_FOLDS = {
    0x00C6: "AE", 0x00E6: "ae", 0x00D0: "D", 0x00F0: "d", 0x00D8: "O", 0x00F8: "o",
    0x00DE: "TH", 0x00FE: "th", 0x00DF: "ss", 0x1E9E: "SS", 0x0110: "D", 0x0111: "d",
    0x0126: "H", 0x0127: "h", 0x0131: "i", 0x0138: "k", 0x013F: "L", 0x0140: "l",
    0x0141: "L", 0x0142: "l", 0x0149: "n", 0x014A: "N", 0x014B: "n", 0x0152: "OE",
    0x0153: "oe", 0x0166: "T", 0x0167: "t", 0x0180: "b", 0x0181: "B", 0x0187: "C",
    0x0188: "c", 0x0189: "D", 0x018A: "D", 0x0191: "F", 0x0192: "f", 0x0193: "G",
    0x0197: "I", 0x0198: "K", 0x0199: "k", 0x019A: "l", 0x019D: "N", 0x019E: "n",
    0x019F: "O", 0x01A4: "P", 0x01A5: "p", 0x01AB: "t", 0x01AC: "T", 0x01AD: "t",
    0x01AE: "T", 0x01B2: "V", 0x01B3: "Y", 0x01B4: "y", 0x01B5: "Z", 0x01B6: "z",
    0x01E4: "G", 0x01E5: "g", 0x0221: "d", 0x0234: "l", 0x0235: "n", 0x0236: "t",
    0x0237: "j", 0x0238: "db", 0x0239: "qp", 0x023A: "A", 0x023B: "C", 0x023C: "c",
    0x023D: "L", 0x023E: "T", 0x023F: "s", 0x0240: "z", 0x0243: "B", 0x0244: "U",
    0x0246: "E", 0x0247: "e", 0x0248: "J", 0x0249: "j", 0x024A: "Q", 0x024B: "q",
    0x024C: "R", 0x024D: "r", 0x024E: "Y", 0x024F: "y",
}

# The Latin blocks folded: Latin-1 Supplement to Latin Extended-B, Latin Extended
# Additional, Latin Extended-C and -D, the Latin ligatures and the full-width Latin letters.
LATIN = [(0x00A0, 0x024F), (0x1E00, 0x1EFF), (0x2C60, 0x2C7F), (0xA720, 0xA7FF),
         (0xFB00, 0xFB06), (0xFF21, 0xFF5A)]


def read_cases(path):
    lower, upper = {}, {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split(";")
            code = int(fields[0], 16)
            if code > 0xFFFF or "First>" in fields[1] or "Last>" in fields[1]:
                continue
            for field, table in ((12, upper), (13, lower)):
                if fields[field]:
                    to = int(fields[field], 16)
                    if to <= 0xFFFF:
                        table[code] = to
    return lower, upper


def runs(table):
    """Runs of characters first..last, every stride-th one, each mapped to itself + delta."""
    out = []
    for code in sorted(table):
        delta = table[code] - code
        if out:
            first, last, stride, d = out[-1]
            if d == delta and stride in (0, code - last) and code - last in (1, 2):
                out[-1] = (first, code, code - last, d)
                continue
        out.append((code, code, 0, delta))
    return [(f, l, s or 1, d) for f, l, s, d in out]


def folds():
    table = {}
    for lo, hi in LATIN:
        for code in range(lo, hi + 1):
            c = chr(code)
            if not unicodedata.category(c).startswith("L"):
                continue
            if code in EXTRA_FOLDS:
                table[code] = EXTRA_FOLDS[code]
                continue
            kept = "".join(ch for ch in unicodedata.normalize("NFKD", c)
                           if unicodedata.category(ch) != "Mn")
            if kept and all(ch.isascii() and ch.isalpha() for ch in kept):
                table[code] = kept
    for code, text in EXTRA_FOLDS.items():
        table.setdefault(code, text)
    return table


def main():
    lower, upper = read_cases(sys.argv[1])
    print("// Made by scripts/text-tables.py from UnicodeData.txt (Unicode "
          + unicodedata.unidata_version + "): do not edit.")
    print('#include "generator/TextTables.h"\n')
    for name, table in (("kLowerRuns", lower), ("kUpperRuns", upper)):
        items = runs(table)
        print("const TCaseRun %s[] = {" % name)
        for f, l, s, d in items:
            print("    {0x%04X, 0x%04X, %d, %d}," % (f, l, s, d))
        print("};")
        print("const size_t %sCount = sizeof(%s) / sizeof(%s[0]);\n" % (name, name, name))
    fold = folds()
    print("const TAsciiFold kAsciiFolds[] = {")
    for code in sorted(fold):
        print('    {0x%04X, "%s"},' % (code, fold[code]))
    print("};")
    print("const size_t kAsciiFoldsCount = sizeof(kAsciiFolds) / sizeof(kAsciiFolds[0]);")


if __name__ == "__main__":
    main()
