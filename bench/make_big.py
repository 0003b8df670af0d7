#!/usr/bin/python3
"""Writes the reader benchmark's workbook: one sheet of 65,535 rows x 20
columns (numbers, short texts, dates), BIFF8, with python3-xlwt.

Usage: make_big.py OUT.xls
"""
import datetime
import sys

import xlwt


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    book = xlwt.Workbook()
    sheet = book.add_sheet("Data")
    date_style = xlwt.easyxf(num_format_str="dd/mm/yyyy")
    base = datetime.date(2000, 1, 1)
    rows, cols = 65535, 20
    for r in range(rows):
        row = sheet.row(r)
        for c in range(cols):
            kind = c % 4
            if kind == 0:
                row.set_cell_number(c, r * 20 + c)            # integers (RK)
            elif kind == 1:
                row.set_cell_number(c, (r * 20 + c) / 7.0)    # doubles (NUMBER)
            elif kind == 2:
                row.set_cell_text(c, "t%d" % ((r * 7 + c) % 5000))  # short texts (SST)
            else:
                row.write(c, base + datetime.timedelta(days=(r + c) % 9000), date_style)
        if r % 1000 == 999:
            sheet.flush_row_data()
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
