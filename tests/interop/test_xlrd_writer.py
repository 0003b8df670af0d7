#!/usr/bin/python3
"""Files saved by Gridmont, read back by xlrd.

Usage: test_xlrd_writer.py PATH_TO_gridmont

Builds a few rich workbooks with xlwt (numbers, dates, long and non-Latin
texts, formulas, merged ranges, styles, several sheets), converts each with
`gridmont convert`, and checks with xlrd that the saved file holds the same
sheet names, merged ranges, cell types and values. Corpus files from
$GRIDMONT_SHARED_DIR/corpus that Gridmont loads are checked the same way.
Exit 77 (skipped) when xlrd or xlwt is missing.
"""
import math
import os
import subprocess
import sys
import tempfile

try:
    import xlrd
    import xlwt
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

GRIDMONT = sys.argv[1] if len(sys.argv) > 1 else "gridmont"
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def long_text(i, n=300):
    base = "Zeile %d – Überprüfung der Länge, Ελληνικά, Русский, 日本語のテキスト. " % i
    return (base * (n // len(base) + 1))[:n]


def build_rich(path):
    """Every kind of content the writer handles, on three sheets."""
    wb = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on, colour red; pattern: pattern solid, fore_colour yellow; "
                       "borders: left thin, top medium, right dashed, bottom double; align: wrap on, horiz center")
    date = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    pct = xlwt.easyxf(num_format_str="0.00%")
    s1 = wb.add_sheet("Numbers")
    values = [0, 1, -1, 0.1 + 0.2, 1e-300, 1.7976931348623157e308, 123456789.123456789, -2.5e-5, 2 ** 53, 65535.5]
    for r, v in enumerate(values):
        s1.write(r, 0, v)
        s1.write(r, 1, v * 3, pct)
    s1.write(0, 2, 43000, date)
    s1.write(1, 2, 1.5, date)
    s1.write(0, 3, True)
    s1.write(1, 3, False)
    s1.write(0, 4, xlwt.Formula("A2+A3*2"))
    s1.write(1, 4, xlwt.Formula("SUM(A1:A4)"))
    s1.write(2, 4, xlwt.Formula('"ab"&"cd"'))
    s1.write(3, 4, xlwt.Formula("A2>0"))
    s1.write(4, 4, xlwt.Formula("1/0"))
    s1.col(0).width = 5000
    s1.row(3).height_mismatch = True
    s1.row(3).height = 600
    s2 = wb.add_sheet("Тексты ✓")
    s2.write(0, 0, "short", bold)
    s2.write(1, 0, "")
    s2.write(2, 0, "12.5")  # a text that looks like a number stays text
    s2.write(3, 0, "00123")
    s2.write(4, 0, "Ünïcödé ✓ 日本語 😀")
    for i in range(40):
        s2.write(5 + i, 1, long_text(i % 25, 251 + i * 37))  # repeats share strings
    s2.write(50, 0, long_text(99, 9000))  # one text across CONTINUE records
    s2.write_merge(0, 1, 2, 4, "merged", bold)
    s2.write_merge(5, 9, 5, 5, "tall")
    s3 = wb.add_sheet("Empty")
    del s3
    s4 = wb.add_sheet("Wide")
    for c in range(256):
        s4.write(0, c, c)
    s4.write(65535, 255, "last cell")
    for k in range(0, 200, 2):
        s4.merge(10 + k, 10 + k, 0, 1)
    wb.save(path)
    # Formula results as a calculating reader sees them (xlwt stores none).
    return {("Numbers", 0, 4): values[1] + values[2] * 2,
            ("Numbers", 1, 4): values[0] + values[1] + values[2] + values[3],
            ("Numbers", 2, 4): "abcd",
            ("Numbers", 3, 4): 1,
            ("Numbers", 4, 4): 0x07}


def convert(src, dst):
    p = subprocess.run([GRIDMONT, "convert", src, dst], capture_output=True, text=True)
    if p.returncode != 0:
        return "exit %d: %s" % (p.returncode, p.stderr.strip() or p.stdout.strip())
    return None


def same_value(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    return a == b


def compare(orig_path, saved_path, label, formula_values=None):
    a = xlrd.open_workbook(orig_path, ragged_rows=True)
    b = xlrd.open_workbook(saved_path, ragged_rows=True)
    if a.sheet_names() != b.sheet_names():
        fail("%s: sheet names %r != %r" % (label, a.sheet_names(), b.sheet_names()))
        return
    formula_values = formula_values or {}
    cells = 0
    for sa, sb in zip(a.sheets(), b.sheets()):
        if sorted(sa.merged_cells) != sorted(sb.merged_cells):
            fail("%s/%s: merged %r != %r" % (label, sa.name, sorted(sa.merged_cells)[:5], sorted(sb.merged_cells)[:5]))
        empty = xlrd.sheet.Cell(xlrd.XL_CELL_EMPTY, "")
        for r in range(max(sa.nrows, sb.nrows)):
            la = sa.row_len(r) if r < sa.nrows else 0
            lb = sb.row_len(r) if r < sb.nrows else 0
            for c in range(max(la, lb)):
                ca = sa.cell(r, c) if c < la else empty
                cb = sb.cell(r, c) if c < lb else empty
                key = (sa.name, r, c)
                if key in formula_values:
                    want = formula_values[key]
                    if cb.value != want:
                        fail("%s/%s!R%dC%d: formula value %r, expected %r" % (label, sa.name, r + 1, c + 1, cb.value, want))
                    continue
                # A styled blank and an empty cell are the same content.
                ta = xlrd.XL_CELL_EMPTY if ca.ctype == xlrd.XL_CELL_BLANK else ca.ctype
                tb = xlrd.XL_CELL_EMPTY if cb.ctype == xlrd.XL_CELL_BLANK else cb.ctype
                if ta == xlrd.XL_CELL_EMPTY and tb == xlrd.XL_CELL_EMPTY:
                    continue
                cells += 1
                if ta != tb or not same_value(ca.value, cb.value):
                    fail("%s/%s!R%dC%d: %s %r != %s %r" % (label, sa.name, r + 1, c + 1,
                                                          xlrd.sheet.ctype_text.get(ca.ctype), ca.value,
                                                          xlrd.sheet.ctype_text.get(cb.ctype), cb.value))
                    if len(failures) > 40:
                        return
    print("%s: %d sheets, %d cells compared" % (label, len(a.sheets()), cells))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        rich = os.path.join(tmp, "rich.xls")
        formulas = build_rich(rich)
        saved = os.path.join(tmp, "rich_saved.xls")
        err = convert(rich, saved)
        if err:
            fail("rich.xls: " + err)
        else:
            compare(rich, saved, "rich.xls", formulas)

        corpus = os.path.join(os.environ.get("GRIDMONT_SHARED_DIR", ""), "corpus")
        picks = ["ExcelDataReader__src_TestData_TestUnicodeChars.xls",
                 "ExcelDataReader__src_TestData_TestMultiSheet.xls",
                 "ExcelDataReader__src_TestData_Test_Excel_Dataset.xls",
                 "ExcelDataReader__src_TestData_TestDoublePrecision.xls"]
        for name in picks:
            src = os.path.join(corpus, name)
            if not os.path.exists(src):
                continue
            out = os.path.join(tmp, "c_" + name)
            err = convert(src, out)
            if err:
                fail("%s: %s" % (name, err))
                continue
            compare(src, out, name)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all saved files read back the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
