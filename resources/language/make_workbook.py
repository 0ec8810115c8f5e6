#!/usr/bin/env python3
"""Turns a language table kept as UTF-8 tab-separated text into an .xls workbook.

    make_workbook.py [--check] [--numbers] TABLE.tsv OUT.xls

The first line is the header row ("ID", then one column per language); every
further line is one row of the sheet, cells separated by tabs. "^n" in a text is
the program's line break and is kept as written.

--check   refuse tables the program would read wrongly: a header other than
          ID, Russian, English; an empty or blank-padded ID (an empty ID ends the
          workbook when it is read); a row without its Russian or English text;
          a key given twice (keys ignore the case of ASCII letters).
--numbers write cells that look like numbers as number cells (test fixtures).
"""
import os
import re
import sys

import xlwt

NUMBER = re.compile(r"^-?\d+(\.\d+)?$")


def ascii_fold(key):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in key)


def read_table(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.split("\t") for line in lines]


def check_table(path, rows):
    errors = []
    if not rows or rows[0] != ["ID", "Russian", "English"]:
        errors.append("%s:1: the header must be ID<TAB>Russian<TAB>English" % path)
        return errors
    seen = {}
    for n, cells in enumerate(rows[1:], start=2):
        where = "%s:%d" % (path, n)
        if len(cells) != 3:
            errors.append("%s: %d cells, expected 3" % (where, len(cells)))
            continue
        key, russian, english = cells
        if not key.strip():
            errors.append("%s: empty ID (it would end the workbook)" % where)
            continue
        if key != key.strip():
            errors.append("%s: blanks around the ID %r" % (where, key))
        if not russian.strip():
            errors.append("%s: %s has no Russian text" % (where, key))
        if not english.strip():
            errors.append("%s: %s has no English text" % (where, key))
        folded = ascii_fold(key.strip())
        if folded in seen:
            errors.append("%s: %s was given already on line %d" % (where, key, seen[folded]))
        else:
            seen[folded] = n
    return errors


def write_workbook(rows, out, numbers):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Language")
    for r, cells in enumerate(rows):
        for c, cell in enumerate(cells):
            if cell == "":
                continue
            if numbers and NUMBER.match(cell):
                sheet.write(r, c, float(cell) if "." in cell else int(cell))
            else:
                sheet.write(r, c, cell)
    tmp = out + ".tmp"
    book.save(tmp)
    os.replace(tmp, out)


def main(argv):
    flags = [a for a in argv if a.startswith("--")]
    args = [a for a in argv if not a.startswith("--")]
    unknown = set(flags) - {"--check", "--numbers"}
    if len(args) != 2 or unknown:
        sys.stderr.write(__doc__)
        return 2
    table, out = args
    rows = read_table(table)
    if "--check" in flags:
        errors = check_table(table, rows)
        if errors:
            sys.stderr.write("\n".join(errors) + "\n")
            return 1
    write_workbook(rows, out, "--numbers" in flags)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
