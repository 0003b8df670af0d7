#!/usr/bin/python3
"""Number format codes survive Gridmont's save: twenty custom codes.

Usage: test_xlrd_formats.py PATH_TO_gridmont

Writes a workbook with twenty custom number format codes (python3-xlwt),
saves it with `gridmont convert`, then checks with xlrd that every cell
reports the same format string as in the original, that the saved file
holds each code once as a FORMAT record, and that saving the saved file
again gives the same FORMAT records byte for byte. Exit 77 (skipped) when
xlrd or xlwt is missing.
"""
import os
import struct
import subprocess
import sys
import tempfile

try:
    import olefile
    import xlrd
    import xlwt
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

GRIDMONT = sys.argv[1] if len(sys.argv) > 1 else "gridmont"

CODES = [
    "0.000%", "#,##0,", "#,##0.0,,\" M\"", "[Red]#,##0.00;[Blue]-#,##0.00", "0.00_);(0.00)",
    "[>=1000]#,##0,\"K\";0", "\"Total: \"0.00", "# ???/???", "0.0E+00", "dd/mm/yyyy hh:mm",
    "mmm d, yyyy", "dddd, mmmm dd, yyyy", "[mm]:ss", "hh:mm:ss.000", "yyyy-mm-dd",
    "#,##0.00 [$\u20ac-407]", "[$\u00a3-809]#,##0.00", "_(* #,##0.0_);_(* (#,##0.0);_(* \"-\"_);_(@_)",
    "General;[Red]-General;\"zero\"", "\"Name: \"@",
]


def format_records(path):
    """The (index, code) of every FORMAT record of a saved workbook."""
    data = olefile.OleFileIO(path).openstream("Workbook").read()
    out, pos = [], 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + size]
        if rid == 0x041E:
            index, count, wide = struct.unpack_from("<HHB", body, 0)
            raw = body[5:5 + count * (2 if wide else 1)]
            out.append((index, raw.decode("utf-16-le" if wide else "latin-1"), bytes(body)))
        if rid == 0x000A:  # the globals' EOF
            break
        pos += 4 + size
    return out


def cell_formats(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    return [book.format_map[book.xf_list[sheet.cell_xf_index(r, 0)].format_key].format_str
            for r in range(sheet.nrows)]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        original = os.path.join(tmp, "codes.xls")
        book = xlwt.Workbook(encoding="utf-8")
        sheet = book.add_sheet("Codes")
        for r, code in enumerate(CODES):
            sheet.write(r, 0, "text" if code.endswith("@") else 1234.5678 + r, xlwt.easyxf(num_format_str=code))
        book.save(original)
        saved, again = os.path.join(tmp, "saved.xls"), os.path.join(tmp, "again.xls")
        for src, dst in ((original, saved), (saved, again)):
            p = subprocess.run([GRIDMONT, "convert", src, dst], capture_output=True, text=True)
            if p.returncode != 0:
                print("FAIL: convert %s: %s" % (src, p.stderr.strip()))
                return 1
        want, got = cell_formats(original), cell_formats(saved)
        for r, (w, g) in enumerate(zip(want, got)):
            if w != g:
                failures.append("row %d: format %r came back as %r" % (r + 1, w, g))
        if len(want) != len(got):
            failures.append("%d cells came back as %d" % (len(want), len(got)))
        codes = [c for _, c, _ in format_records(saved)]
        for code in CODES:
            if codes.count(code) != 1:
                failures.append("code %r is stored %d times" % (code, codes.count(code)))
        if format_records(saved) != format_records(again):
            failures.append("saving the saved file changed its FORMAT records")
    for f in failures:
        print("FAIL: " + f)
    print("%d codes, %d failures" % (len(CODES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
