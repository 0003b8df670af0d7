#!/usr/bin/env bash
# Exports of a grouped grid opened by LibreOffice: the workbook of
# test_xlrd_export.py is exported by `gridmont export` grouped by two
# columns; LibreOffice headless turns the export into CSV (values) and flat
# ODS (merged ranges), and both must agree with what xlrd reads from the same
# file. Not part of ctest (LibreOffice is slow and large): run it by hand.
#
# Installs libreoffice-calc when soffice is missing (as root; otherwise it
# says so and skips with status 77). Needs python3-xlrd and python3-xlwt
# (tools/setup.sh).
# Usage: tests/interop/export_libreoffice.sh PATH_TO_gridmont
set -euo pipefail
gridmont=${1:?usage: export_libreoffice.sh PATH_TO_gridmont}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v soffice >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libreoffice-calc >/dev/null
  else
    echo "soffice missing: run as root to install libreoffice-calc"; exit 77
  fi
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/profile"

/usr/bin/python3 - "$work/orders.xls" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import test_xlrd_export
test_xlrd_export.build(sys.argv[1])
PY
"$gridmont" export "$work/orders.xls" "$work/grouped.xls" --group-by Region --group-by City \
  --sum Qty --sum Price --max When >/dev/null

lo() {
  soffice -env:UserInstallation=file://$work/profile --headless --convert-to "$1" --outdir "$work" \
    "$work/grouped.xls" >/dev/null 2>&1
}
lo 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false'
lo fods

/usr/bin/python3 - "$work" <<'PY'
import csv, datetime, re, sys, xml.etree.ElementTree as ET
import xlrd
work = sys.argv[1]
book = xlrd.open_workbook(work + "/grouped.xls", formatting_info=True)
sheet = book.sheet_by_index(0)
rows = list(csv.reader(open(work + "/grouped.csv", encoding="utf-8")))
failures = []

def lo_number(text):
    """A CSV field as a number: plain, or a date LibreOffice shows as MM/DD/YYYY [HH:MM:SS],
    as the number it stores: days since 30 December 1899 (LibreOffice counts no 29 February
    1900, so it shows numbers below 61 one day earlier than Excel does)."""
    m = re.fullmatch(r"(\d\d)/(\d\d)/(\d{4})(?: (\d\d):(\d\d):(\d\d))?", text)
    if m:
        mo, d, y, h, mi, s = (int(g) if g else 0 for g in m.groups())
        return (datetime.datetime(y, mo, d, h, mi, s) - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return float(text.replace("$", "").replace(",", ""))

if len(rows) != sheet.nrows:
    failures.append("LibreOffice shows %d rows, xlrd %d" % (len(rows), sheet.nrows))
for r in range(min(len(rows), sheet.nrows)):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        got = rows[r][c] if c < len(rows[r]) else ""
        if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            ok = got == ""
        elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
            try:
                ok = abs(lo_number(got) - cell.value) < 1e-6
            except ValueError:
                ok = False
        else:
            ok = got == cell.value
        if not ok:
            failures.append("cell %d,%d: LibreOffice %r, xlrd %r" % (r, c, got, cell.value))

# Merged ranges from the flat ODS: a cell spanning columns starts a range.
ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0"}
T = "{%s}" % ns["table"]
merges = []
table = ET.parse(work + "/grouped.fods").getroot().find(".//table:table", ns)
r = 0
for row in table.iter(T + "table-row"):
    repeat = int(row.get(T + "number-rows-repeated", "1"))
    c = 0
    for cell in row:
        span = int(cell.get(T + "number-columns-spanned", "1"))
        rspan = int(cell.get(T + "number-rows-spanned", "1"))
        if span > 1 or rspan > 1:
            merges.append((r, r + rspan, c, c + span))
        c += int(cell.get(T + "number-columns-repeated", "1"))
    r += repeat
if sorted(merges) != sorted(sheet.merged_cells):
    failures.append("merged ranges: LibreOffice %r, xlrd %r" % (sorted(merges), sorted(sheet.merged_cells)))
for f in failures:
    print("FAIL: " + f)
print("%d rows, %d merged ranges compared" % (sheet.nrows, len(merges)))
sys.exit(1 if failures else 0)
PY
