#!/usr/bin/env bash
# Saved workbooks opened by LibreOffice: each fixture is converted by
# `gridmont convert`, then LibreOffice headless turns the original and the
# saved file into CSV (every sheet) and the two must agree. Not part of ctest
# (LibreOffice is slow and large): run it by hand.
#
# Needs: apt-get install libreoffice-calc python3-xlwt
# Usage: tests/interop/libreoffice.sh PATH_TO_gridmont
# Fixtures: the rich workbook of test_xlrd_writer.py and, when present,
# corpus files from $GRIDMONT_SHARED_DIR/corpus (default ../shared). Files
# with custom number formats are left out: the load reduces a custom format to
# a built-in format number (a "dd.mm.yyyy" date becomes "0.00"), so their
# values come back the same but LibreOffice shows them differently.
set -euo pipefail
gridmont=${1:?usage: libreoffice.sh PATH_TO_gridmont}
here=$(cd "$(dirname "$0")" && pwd)
shared=${GRIDMONT_SHARED_DIR:-$here/../../../shared}
command -v soffice >/dev/null || { echo "soffice missing (apt-get install libreoffice-calc)"; exit 77; }

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/saved" "$work/csv_in" "$work/csv_saved" "$work/profile"

# The rich fixture; its formula results are checked apart (xlwt stores none).
/usr/bin/python3 - "$work/in/rich.xls" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import test_xlrd_writer
test_xlrd_writer.build_rich(sys.argv[1])
PY
for name in ExcelDataReader__src_TestData_TestUnicodeChars.xls ExcelDataReader__src_TestData_TestMultiSheet.xls \
            ExcelDataReader__src_TestData_Test_Excel_Dataset.xls ExcelDataReader__src_TestData_TestDoublePrecision.xls \
            xlwt97_merges.xls; do
  [ -f "$shared/corpus/$name" ] && cp "$shared/corpus/$name" "$work/in/"
done

for f in "$work"/in/*.xls; do
  "$gridmont" convert "$f" "$work/saved/$(basename "$f")" >/dev/null
done

# Every sheet to its own CSV file (the sheet number -1 of the CSV filter).
csv() {
  soffice -env:UserInstallation=file://$work/profile --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$1" "$2"/*.xls >/dev/null 2>&1
}
csv "$work/csv_in" "$work/in"
csv "$work/csv_saved" "$work/saved"

status=0
count=0
for a in "$work"/csv_in/*.csv; do
  b=$work/csv_saved/$(basename "$a")
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "FAIL: $(basename "$a"): no CSV from the saved file"; status=1; continue
  fi
  case $(basename "$a") in
    rich-Numbers.csv)
      # Column E holds formulas: the original file has no results, ours do.
      if ! diff <(cut -d, -f1-4 "$a") <(cut -d, -f1-4 "$b") >/dev/null; then
        echo "FAIL: $(basename "$a")"; diff <(cut -d, -f1-4 "$a") <(cut -d, -f1-4 "$b") | head -5; status=1
      fi
      # LibreOffice does not recalculate on load and shows a cached boolean
      # result as 1.
      want=$'-1\n0.3\nabcd\n1\n#DIV/0!'
      got=$(cut -d, -f5 "$b" | head -5)
      [ "$got" = "$want" ] || { echo "FAIL: formula results: $got"; status=1; } ;;
    *)
      if ! diff "$a" "$b" >/dev/null; then
        echo "FAIL: $(basename "$a")"; diff "$a" "$b" | head -5; status=1
      fi ;;
  esac
done
echo "$count sheets compared"
[ $count -gt 0 ] || status=1
[ $status = 0 ] && echo "LibreOffice reads every saved file with the same values"
exit $status
