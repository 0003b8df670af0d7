#!/usr/bin/python3
"""Workbooks written as .xlsx by Gridmont, read back by openpyxl.

Usage: test_openpyxl_xlsx.py PATH_TO_gridmont [--all]

Files of $GRIDMONT_SHARED_DIR/corpus that `gridmont dump` loads (a dozen of
them in ctest; every one with --all, which takes minutes) are converted with
`gridmont convert FILE OUT.xlsx`; openpyxl must read back the
sheets (names, visibility), merged ranges, and for every cell of the dump its
value (exact doubles, texts, booleans, errors), formula and calculated value,
and number format code. The known differences, all from what .xlsx or
libxlsxwriter cannot hold, are listed below; each is allowed only where the
convert warning names it. python3-openpyxl is installed when missing (as
root); without it the test exits 77 (skipped).
"""
import concurrent.futures
import datetime
import json
import os
import subprocess
import sys
import tempfile

GRIDMONT = sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("--") else "gridmont"
SHARED = os.environ.get("GRIDMONT_SHARED_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared"))
# Formulas in the dump follow the user's separators; the file's do not.
ENV = dict(os.environ, LC_ALL="C", LANG="C")

# The files ctest converts: styles, merged ranges, formulas, dates and
# times, long and non-Latin texts, hidden sheets, several sheets.
SAMPLE = [
    "ExcelDataReader__src_TestData_CollapsedHide.xls",
    "ExcelDataReader__src_TestData_TestDoublePrecision.xls",
    "ExcelDataReader__src_TestData_TestUnicodeChars.xls",
    "ExcelDataReader__src_TestData_Test_git_issue_283_TimeSpan.xls",
    "ExcelDataReader__src_TestData_Test_git_issue_694_TimeSpan_Formula.xls",
    "ExcelDataReader__src_TestData_Test_git_issue_341_style.xls",
    "ExcelDataReader__src_TestData_Test_MergedCell.xls",
    "ExcelDataReader__src_TestData_Test_git_issue_329_error.xls",
    "tafia__tests_xls_formula.xls",
    "xlwt97_merges.xls",
    "xlwt97_types.xls",
    "xlwt97_sheets.xls",
    "gnm97_layout_styles.xls",
]

# Known differences:
# - A formula whose value is not a number keeps that value as text: the
#   library writes no boolean or error results (readers that calculate,
#   Excel and LibreOffice, calculate them again on opening).
# - openpyxl gives no value for the cells a merged range covers besides its
#   first (the file holds them); they are not compared.
# - openpyxl counts dates without Excel's 29 February 1900: serial 60 reads
#   back as 28 February, which it turns into 59.
# - Built-in number formats .xlsx knows by number are written by number;
#   openpyxl spells a few of them its own way.
OPENPYXL_SPELLINGS = {
    "mm-dd-yy": "m/d/yy",
    "#,##0 ;(#,##0)": "#,##0_);(#,##0)",
    "#,##0 ;[Red](#,##0)": "#,##0_);[Red](#,##0)",
    "#,##0.00;(#,##0.00)": "#,##0.00_);(#,##0.00)",
    "#,##0.00;[Red](#,##0.00)": "#,##0.00_);[Red](#,##0.00)",
}
# The book's error texts and Excel's.
EXCEL_ERRORS = {"#NAME!": "#NAME?", "#N/A!": "#N/A"}


def load_openpyxl():
    try:
        import openpyxl
        return openpyxl
    except ImportError:
        pass
    if os.geteuid() == 0:
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        install = ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "python3-openpyxl"]
        if subprocess.run(install, **quiet).returncode != 0:
            subprocess.run(["apt-get", "update", "-qq"], **quiet)
            subprocess.run(install, **quiet)
        try:
            import openpyxl
            return openpyxl
        except ImportError:
            pass
    print("skipped: python3-openpyxl is not installed")
    sys.exit(77)


def excel_formula(text):
    """The dump's formula as .xlsx spells it: error literals outside quotes."""
    out, i, quote = [], 0, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        else:
            for book, excel in EXCEL_ERRORS.items():
                if text.startswith(book, i):
                    out.append(excel)
                    i += len(book)
                    break
            else:
                out.append(c)
                i += 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def as_number(value, epoch, openpyxl):
    """A number as read: dates and times come back as datetime objects."""
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return openpyxl.utils.datetime.to_excel(value, epoch), True
    return value, False


def same_number(got, want, epoch, openpyxl):
    if isinstance(got, bool) or got is None:
        return False
    number, date = as_number(got, epoch, openpyxl)
    if date:  # datetime keeps microseconds: within a millisecond
        return abs(number - want) < 1e-8 or (60 <= want < 61 and abs(number + 1 - want) < 1e-8)
    return float(number) == float(want)


def check_file(path, openpyxl):
    """Problems of one corpus file, or None when Gridmont does not load it."""
    dumped = subprocess.run([GRIDMONT, "dump", "--json", path], capture_output=True, env=ENV)
    if dumped.returncode != 0:
        return None
    dump = json.loads(dumped.stdout)
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.xlsx")
        conv = subprocess.run([GRIDMONT, "convert", path, out], capture_output=True, text=True, env=ENV)
        if conv.returncode != 0:
            return ["convert failed: " + conv.stderr.strip()]
        warning = conv.stderr
        wb = openpyxl.load_workbook(out)
        formulas = any(c["kind"] == "formula" for s in dump["sheets"] for c in s["cells"])
        values = openpyxl.load_workbook(out, data_only=True) if formulas else wb
    problems = []
    names = [s["name"] for s in dump["sheets"]]
    if wb.sheetnames != names and "sheet name" not in warning:
        problems.append("sheets %r, want %r" % (wb.sheetnames, names))
    for index, sheet in enumerate(dump["sheets"]):
        ws, wv = wb.worksheets[index], values.worksheets[index]
        where = sheet["name"] + "!"
        if (ws.sheet_state == "visible") != sheet["visible"] and "hidden state" not in warning:
            problems.append(where + " visible: %s" % ws.sheet_state)
        merged = set(str(r) for r in ws.merged_cells.ranges)
        want = set(sheet["merged"])
        if merged != want and not (merged < want and "overlapping" in warning):
            problems.append(where + " merged %s, want %s" % (sorted(merged), sorted(want)))
        refs = set()
        for cell in sheet["cells"]:
            ref = cell["ref"]
            refs.add(ref)
            problem = check_cell(cell, ws[ref], wv[ref], warning, wb.epoch, openpyxl)
            if problem:
                problems.append(where + ref + " " + problem)
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None and c.coordinate not in refs and c.value != "":
                    problems.append(where + c.coordinate + " extra cell %r" % (c.value,))
    return problems


def check_cell(cell, c, cv, warning, epoch, openpyxl):
    kind, value = cell["kind"], cell["value"]
    if isinstance(c, openpyxl.cell.cell.MergedCell):
        return None
    fmt = cell.get("format", "General")
    if c.number_format != fmt and OPENPYXL_SPELLINGS.get(c.number_format) != fmt:
        return "format %r, want %r" % (c.number_format, fmt)
    if kind == "text":
        return None if c.value == value and c.data_type == "s" else "text %r, want %r" % (c.value, value)
    if kind == "number":
        return None if same_number(c.value, value, epoch, openpyxl) else "number %r, want %r" % (c.value, value)
    if kind == "bool":
        return None if c.value is value else "bool %r, want %r" % (c.value, value)
    if kind == "error":
        want = EXCEL_ERRORS.get(value, value)
        return None if c.data_type == "e" and c.value == want else "error %r, want %r" % (c.value, want)
    # A formula: its text, and its calculated value as the file keeps it.
    if c.data_type == "s" and c.value == cell["formula"] and "formula" in warning:
        return None  # the book could not read it: kept as text
    if c.value != excel_formula(cell["formula"]):
        return "formula %r, want %r" % (c.value, excel_formula(cell["formula"]))
    cached = cv.value
    if isinstance(value, bool):
        ok = cached == ("TRUE" if value else "FALSE")
    elif isinstance(value, (int, float)):
        ok = same_number(cached, value, epoch, openpyxl)
    else:
        ok = cached == EXCEL_ERRORS.get(value, value) or (value == "" and cached is None)
    return None if ok else "formula value %r, want %r" % (cached, value)


def check_one(path):
    import openpyxl
    return check_file(path, openpyxl)


def main():
    load_openpyxl()
    corpus = os.path.join(SHARED, "corpus")
    if not os.path.isdir(corpus):
        print("skipped: no corpus at " + corpus)
        sys.exit(77)
    names = sorted(f for f in os.listdir(corpus) if f.lower().endswith(".xls"))
    if "--all" not in sys.argv:
        names = [n for n in SAMPLE if n in names]
    files = [os.path.join(corpus, n) for n in names]
    checked, failed = 0, 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        for path, problems in zip(files, pool.map(check_one, files)):
            if problems is None:
                continue
            checked += 1
            if problems:
                failed += 1
                print("FAIL %s: %d problems" % (os.path.basename(path), len(problems)))
                for p in problems[:5]:
                    print("  " + p)
    print("%d files converted and read back, %d with problems" % (checked, failed))
    sys.exit(1 if failed or checked == 0 else 0)


if __name__ == "__main__":
    main()
