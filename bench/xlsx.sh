#!/usr/bin/env bash
# Times `gridmont convert FILE OUT.xlsx` (load + .xlsx) against Gnumeric's
# ssconvert writing the same workbook as .xlsx, in the same run, on the
# 65,535 rows x 20 columns workbook of bench/make_big.py (numbers, doubles
# of 17 digits, short texts, dates), and reports both programs' peak memory.
#
# Needs: apt-get install hyperfine gnumeric python3-xlwt time
# Usage: bench/xlsx.sh [BUILD_DIR] [WORK_DIR]    (RUNS=N, default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
work=${2:-${TMPDIR:-/tmp}/gridmont-bench}
gridmont=$build/gridmont
mkdir -p "$work"
for tool in hyperfine ssconvert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine gnumeric time)" >&2; exit 1; }
done
[ -f "$work/big.xls" ] || /usr/bin/python3 "$here/make_big.py" "$work/big.xls"

in=$work/big.xls
echo "== big.xls ($(stat -c %s "$in") bytes) to .xlsx"
hyperfine --warmup 1 --runs "${RUNS:-5}" \
  --export-markdown "$work/xlsx.md" \
  -n "gridmont convert" "$gridmont convert $in $work/big_gridmont.xlsx" \
  -n "ssconvert" "ssconvert -T Gnumeric_Excel:xlsx2 $in $work/big_gnumeric.xlsx"
/usr/bin/time -f "gridmont convert peak memory: %M KiB" "$gridmont" convert "$in" "$work/big_gridmont.xlsx" >/dev/null
/usr/bin/time -f "ssconvert peak memory: %M KiB" ssconvert -T Gnumeric_Excel:xlsx2 "$in" "$work/big_gnumeric.xlsx" 2>&1 |
  grep "peak memory"
ls -l "$work/big_gridmont.xlsx" "$work/big_gnumeric.xlsx"
