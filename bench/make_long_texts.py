#!/usr/bin/python3
"""Writes the writer benchmark's long-text workbook: one sheet of 50,000 rows,
each with a distinct text of 260 to 400 characters (so every one goes through
the shared string table when saved) and a number, BIFF8, with python3-xlwt.

Usage: make_long_texts.py OUT.xls
"""
import sys

import xlwt

WORDS = ("ledger", "Überweisung", "invoice", "Rechnung", "αριθμός", "номер", "payment",
         "échéance", "balance", "account", "出荷", "remittance", "quarter", "Abschluss")


def text(r):
    parts = ["row %d:" % r]
    i = r
    while sum(len(p) + 1 for p in parts) < 260 + r % 140:
        parts.append(WORDS[i % len(WORDS)])
        i = i * 1103515245 + 12345 & 0x7FFFFFFF
    return " ".join(parts)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Texts")
    for r in range(50000):
        row = sheet.row(r)
        row.set_cell_text(0, text(r))
        row.set_cell_number(1, r * 1.25)
        if r % 1000 == 999:
            sheet.flush_row_data()
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
