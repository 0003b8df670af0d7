#!/usr/bin/python3
"""Writes the 65,535 x 20 benchmark workbook (BIFF8, via python3-xlwt).

Row 1 holds the column names, rows 2..65535 the records: numbers, texts,
dates and currency amounts, so every type family of `gridmont check` is
exercised.  Usage: make_big_sheet.py OUT.xls
"""
import datetime
import sys

import xlwt

ROWS, COLS = 65535, 20


def main():
    out = sys.argv[1]
    book = xlwt.Workbook()
    sheet = book.add_sheet("Data")
    date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    money = xlwt.easyxf(num_format_str='"$"#,##0.00')
    for c in range(COLS):
        sheet.write(0, c, "col%d" % (c + 1))
    base = datetime.date(2000, 1, 1)
    for r in range(1, ROWS):
        for c in range(COLS):
            kind = c % 4
            if kind == 0:
                sheet.write(r, c, r * 1.5 + c)
            elif kind == 1:
                sheet.write(r, c, "text %d-%d" % (r % 997, c))
            elif kind == 2:
                sheet.write(r, c, base + datetime.timedelta(days=(r + c) % 9000), date)
            else:
                sheet.write(r, c, (r % 10000) / 100.0, money)
    book.save(out)


if __name__ == "__main__":
    main()
