#!/usr/bin/env python3
"""Writes a 65,535 x 20 Excel 4.0 worksheet (a flat BIFF4 file, no compound
document) for timing the import of older workbooks: a heading row, then
numbers, texts, dates and currency amounts, with the two number formats
they need.  Usage: make_big_biff4.py OUT.xls"""
import struct
import sys

ROWS, COLS = 65535, 20


def record(rid, body):
    return struct.pack("<HH", rid, len(body)) + body


def main():
    out = []
    out.append(record(0x0409, struct.pack("<HHH", 0, 0x0010, 0)))  # BOF: worksheet
    out.append(record(0x0042, struct.pack("<H", 1252)))  # CODEPAGE
    # FORMAT records (BIFF4: 2 unused bytes, then a byte-counted string);
    # XF 0 is the default, XF 1 a date, XF 2 currency.
    codes = [b"General", b"yyyy-mm-dd", b'"$"#,##0.00']
    for code in codes:
        out.append(record(0x041E, struct.pack("<HB", 0, len(code)) + code))
    out.append(record(0x0231, struct.pack("<HH", 200, 0) + bytes([5]) + b"Arial"))  # FONT
    for fmt in range(3):  # XF (BIFF4): font, format, type/protection, alignment, used attributes, colours
        out.append(record(0x0443, struct.pack("<BBHHHHI", 0, fmt, 0x0001 if fmt == 0 else 0, 0x0020, 0, 0, 0)))
    out.append(record(0x0200, struct.pack("<HHHHH", 0, ROWS, 0, COLS, 0)))  # DIMENSIONS
    label = lambda r, c, t: record(0x0204, struct.pack("<HHHH", r, c, 0, len(t)) + t)
    number = lambda r, c, xf, v: record(0x0203, struct.pack("<HHHd", r, c, xf, v))
    out.extend(label(0, c, b"col%d" % (c + 1)) for c in range(COLS))
    for r in range(1, ROWS):
        for c in range(COLS):
            kind = c % 4
            if kind == 0:
                out.append(number(r, c, 0, r * 1.5 + c))
            elif kind == 1:
                out.append(label(r, c, b"text %d-%d" % (r, c)))
            elif kind == 2:
                out.append(number(r, c, 1, 36526 + (r + c) % 3650))
            else:
                out.append(number(r, c, 2, (r * 7 + c) % 10000 / 4))
    out.append(record(0x000A, b""))  # EOF
    with open(sys.argv[1], "wb") as f:
        f.write(b"".join(out))


if __name__ == "__main__":
    main()
