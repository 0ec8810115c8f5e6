#!/usr/bin/env python3
"""Writes a workbook that exercises the .xls reader, and the texts it must read back.

    make_reader_book.py OUT.xls OUT.json

The first sheet holds long texts that run over several CONTINUE records (compressed,
UTF-16 and switching between both), Cyrillic, numbers of every RK kind and full
doubles, booleans and far cells; a second sheet that the reader must not see. The
JSON lists [row, column, text] of every filled cell of the first sheet, from 1.
"""
import json
import os
import sys

import xlwt


def main(out_xls, out_json):
    book = xlwt.Workbook(encoding="utf-8")
    first = book.add_sheet("Language")
    second = book.add_sheet("Other")
    cells = []

    def put(row, col, value, text):
        first.write(row - 1, col - 1, value)
        cells.append([row, col, text])

    long_latin = "".join(chr(ord("a") + i % 26) for i in range(9000))
    long_cyrillic = "".join(chr(0x430 + i % 32) for i in range(9000))
    mixed = ("ab" * 3000) + "Ж" + ("cd" * 3000) + "é" + ("Я" * 4000)
    texts = [long_latin, long_cyrillic, mixed, "ID", "English", "Привет, мир", "x^ny",
             "  blanks  ", "€ and ✓ and 中"]
    for i, t in enumerate(texts):
        put(i + 1, 1, t, t)
        put(i + 1, 2, t[::-1], t[::-1])

    numbers = [
        (7, "7"), (-100000, "-100000"), (536870911, "536870911"),  # 30-bit RK integers
        (12.34, "12.34"), (-0.05, "-0.05"),                          # RK integers / 100
        (2.5, "2.5"), (-3.25, "-3.25"),                              # RK doubles
        (0.1, "0.1"), (123456.789, "123456.789"), (2 ** 40, "1099511627776"),
        (1073741824, "1073741824"), (1e20, "1E20"), (1.5e-7, "1.5E-7"),  # full doubles
    ]
    for i, (value, text) in enumerate(numbers):
        put(20 + i // 5, 3 + i % 5, value, text)  # neighbours become MULRK records
    put(30, 1, True, "1")
    put(30, 2, False, "0")
    put(3000, 255, "far", "far")
    second.write(0, 0, "not on the first sheet")
    second.write(50, 0, "nor this")

    tmp = out_xls + ".tmp"
    book.save(tmp)
    os.replace(tmp, out_xls)
    with open(out_json, "w", encoding="utf-8") as f:
        json.dump(cells, f, ensure_ascii=False)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2])
