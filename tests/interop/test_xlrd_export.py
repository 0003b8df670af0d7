#!/usr/bin/python3
"""Exports of a grouped grid, read back by xlrd.

Usage: test_xlrd_export.py PATH_TO_gridmont

Builds a workbook with xlwt (texts, non-Latin and long texts, numbers,
dates, currency, blanks), runs `gridmont export` on it grouped by two
columns with sums and a maximum in the footers, and checks with xlrd every
line of the exported sheet: the header, group rows with their signs and
texts, data rows with their values in their types (dates as date cells),
group footers innermost first, the footer, and the merged ranges.
Exit 77 (skipped) when xlrd or xlwt is missing.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import xlrd
    import xlwt
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def check(got, want, where):
    if got != want:
        fail("%s: got %r, expected %r" % (where, got, want))


LONG = ("Überprüfung – Ελληνικά, Русский, 日本語. " * 12)[:400]

# Region, City, Qty, When, Price, Note; the grid sorts groups by their key.
ROWS = [
    ("East", "Alton", 3, datetime.datetime(2024, 3, 1), 1.25, "first"),
    ("West", "Zürich", 1, datetime.datetime(2024, 3, 2, 12, 0), 2.5, LONG),
    ("East", "Bury", 2, None, 10.0, ""),
    ("East", "Alton", 5, datetime.datetime(1900, 1, 15), None, "東京"),
    ("West", "Zürich", 4, datetime.datetime(2023, 12, 31), 0.75, "last"),
]
HEADER = ["Region", "City", "Qty", "When", "Price", "Note"]


def build(path):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Orders")
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM")
    money = xlwt.easyxf(num_format_str='"$"#,##0.00')
    for c, h in enumerate(HEADER):
        ws.write(0, c, h)
    for r, row in enumerate(ROWS, start=1):
        region, city, qty, when, price, note = row
        ws.write(r, 0, region)
        ws.write(r, 1, city)
        ws.write(r, 2, qty)
        if when is not None:
            ws.write(r, 3, when, date)
        if price is not None:
            ws.write(r, 4, price, money)
        if note:
            ws.write(r, 5, note)
    wb.save(path)


def serial(d):
    """Excel's 1900 date number (it counts a 29 February 1900)."""
    days = (d - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return days - 1 if d < datetime.datetime(1900, 3, 1) else days


def expected_lines():
    """What the grid shows, grouped by Region then City: (kind, level, payload)."""
    lines = []
    regions = sorted({r[0] for r in ROWS})
    for region in regions:
        in_region = [r for r in ROWS if r[0] == region]
        lines.append(("group", 0, "Region : %s (%d record%s)" % (region, len(in_region), "" if len(in_region) == 1 else "s")))
        for city in sorted({r[1] for r in in_region}):
            in_city = [r for r in in_region if r[1] == city]
            lines.append(("group", 1, "City : %s (%d record%s)" % (city, len(in_city), "" if len(in_city) == 1 else "s")))
            for r in in_city:
                lines.append(("data", 2, r))
            lines.append(("footer", 1, in_city))
        lines.append(("footer", 0, in_region))
    return lines


def main(gridmont):
    work = tempfile.mkdtemp()
    try:
        check_export(gridmont, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_export(gridmont, work):
    src = os.path.join(work, "orders.xls")
    build(src)
    out = os.path.join(work, "Grouped Orders")
    run = subprocess.run([gridmont, "export", src, out, "--group-by", "Region", "--group-by", "City",
                          "--sum", "Qty", "--sum", "Price", "--max", "When"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        fail("export failed: %s" % run.stderr)
        return
    target = out + ".xls"
    check(run.stdout.strip(), target, "printed path")
    book = xlrd.open_workbook(target, formatting_info=True)
    sheet = book.sheet_by_index(0)
    check(book.nsheets, 1, "sheets")
    check(sheet.name, "Grouped Orders", "sheet name")
    # Two indent columns, then Qty, When, Price, Note (Region and City are grouped).
    check(sheet.ncols, 6, "columns")
    lines = expected_lines()
    check(sheet.nrows, len(lines) + 2, "rows")
    check([sheet.cell_value(0, c) for c in (0, 3, 4, 5)], ["Qty", "When", "Price", "Note"], "header")

    def number(r, c, want, what):
        cell = sheet.cell(r, c)
        if want is None:
            check(cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK), True, "%s row %d blank" % (what, r))
        else:
            check(cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE), True, "%s row %d type" % (what, r))
            if abs(cell.value - want) > 1e-9:
                fail("%s row %d: got %r, expected %r" % (what, r, cell.value, want))

    merges = [(0, 1, 0, 3)]
    for i, (kind, level, payload) in enumerate(lines):
        r = i + 1
        if kind == "group":
            check(sheet.cell_value(r, level), "-", "sign row %d" % r)
            check(sheet.cell_value(r, level + 1), payload, "group row %d" % r)
            merges.append((r, r + 1, level + 1, 6))
        elif kind == "data":
            region, city, qty, when, price, note = payload
            number(r, 2, qty, "Qty")
            if when is None:
                number(r, 3, None, "When")
            else:
                check(sheet.cell(r, 3).ctype, xlrd.XL_CELL_DATE, "When row %d is a date" % r)
                number(r, 3, serial(when), "When")
            number(r, 4, price, "Price")
            check(sheet.cell_value(r, 5), note, "Note row %d" % r)
        else:
            number(r, level, sum(x[2] for x in payload), "group footer Qty")
            merges.append((r, r + 1, level, 3))
    footer = len(lines) + 1
    number(footer, 0, sum(r[2] for r in ROWS), "footer Qty")
    number(footer, 3, max(serial(r[3]) for r in ROWS if r[3]), "footer When")
    check(sheet.cell(footer, 3).ctype, xlrd.XL_CELL_DATE, "footer When is a date")
    number(footer, 4, sum(r[4] for r in ROWS if r[4] is not None), "footer Price")
    merges.append((footer, footer + 1, 0, 3))
    check(sorted(sheet.merged_cells), sorted(merges), "merged ranges")
    # Dates keep a date format, currency a currency format.
    fmt = book.format_map[book.xf_list[sheet.cell_xf_index(1 + 2, 4)].format_key].format_str
    check("$" in fmt or "0.00" in fmt, True, "currency format %r" % fmt)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gridmont")
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("ok")
