#!/usr/bin/env bash
# Workbooks written as .xlsx, opened by LibreOffice: styled corpus files are
# converted by `gridmont convert FILE OUT.xlsx`, then LibreOffice headless
# turns the original and the .xlsx into CSV (the first sheet, each cell as
# shown) and the two must agree. Not part of ctest (LibreOffice is slow and
# large): run it by hand. Installs LibreOffice Calc when it is missing (as
# root).
#
# Usage: tests/interop/libreoffice_xlsx.sh PATH_TO_gridmont
# Fixtures: $GRIDMONT_SHARED_DIR/corpus (default ../shared).
set -euo pipefail
gridmont=${1:?usage: libreoffice_xlsx.sh PATH_TO_gridmont}
here=$(cd "$(dirname "$0")" && pwd)
shared=${GRIDMONT_SHARED_DIR:-$here/../../../shared}
if ! command -v soffice >/dev/null; then
  [ "$(id -u)" = 0 ] || { echo "soffice missing (run as root to install libreoffice-calc)"; exit 77; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libreoffice-calc >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libreoffice-calc >/dev/null; }
fi

# Styled files: fonts, fills, borders, alignment, number formats, merged
# ranges, sizes, hidden rows and columns, several sheets.
files=(
  ExcelDataReader__src_TestData_CollapsedHide.xls
  ExcelDataReader__src_TestData_ColumnWidthsTest.xls
  ExcelDataReader__src_TestData_Test_git_issue_341_style.xls
  ExcelDataReader__src_TestData_Test_MergedCell.xls
  ExcelDataReader__src_TestData_TestUnicodeChars.xls
  ExcelDataReader__src_TestData_TestDoublePrecision.xls
  ExcelDataReader__src_TestData_Test_num_double_date_bool_string.xls
  ExcelDataReader__src_TestData_Test_Excel_Dataset.xls
  gnm97_layout_styles.xls
  xlwt97_layout_styles.xls
  xlwt97_merges.xls
  xlwt97_types.xls
  tafia__tests_merged_range.xls
)

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/xlsx" "$work/csv_in" "$work/csv_xlsx" "$work/profile"
for name in "${files[@]}"; do
  [ -f "$shared/corpus/$name" ] || continue
  cp "$shared/corpus/$name" "$work/in/"
  "$gridmont" convert "$work/in/$name" "$work/xlsx/${name%.xls}.xlsx" >/dev/null 2>"$work/warnings"
done

# The first sheet of each, every cell as shown (token 9 of the CSV filter).
csv() {
  soffice -env:UserInstallation=file://$work/profile --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false' \
    --outdir "$1" "${@:2}" >/dev/null 2>&1
}
csv "$work/csv_in" "$work"/in/*.xls
csv "$work/csv_xlsx" "$work"/xlsx/*.xlsx

status=0
count=0
for a in "$work"/csv_in/*.csv; do
  b=$work/csv_xlsx/$(basename "$a")
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "FAIL: $(basename "$a"): no CSV from the .xlsx file"; status=1; continue
  fi
  # LibreOffice shows a boolean cell of an .xls file as 1 or 0 (unless it
  # has a boolean format) and one of an .xlsx file as TRUE or FALSE: those
  # pairs count as equal.
  if ! /usr/bin/python3 - "$a" "$b" <<'PY'
import csv, sys
rows = [list(csv.reader(open(p, newline="", encoding="utf-8"))) for p in sys.argv[1:3]]
same = {("1", "TRUE"), ("0", "FALSE")}
bad = [(i + 1, x, y) for i, (x, y) in enumerate(zip(*rows)) if x != y and (
    len(x) != len(y) or any(p != q and (p, q) not in same for p, q in zip(x, y)))]
if len(rows[0]) != len(rows[1]):
    bad.append(("rows", len(rows[0]), len(rows[1])))
for line in bad[:5]:
    print("  line %s: %s | %s" % line)
sys.exit(1 if bad else 0)
PY
  then
    echo "FAIL: $(basename "$a")"; status=1
  fi
done
echo "$count first sheets compared"
[ $count -gt 0 ] || status=1
[ $status = 0 ] && echo "LibreOffice shows the same texts in every .xlsx file as in its original"
exit $status
