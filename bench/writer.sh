#!/usr/bin/env bash
# Times `gridmont convert` (load + save) against Gnumeric's ssconvert writing
# the same workbook as BIFF8, on two files:
#   big.xls         65,535 rows x 20 columns (bench/make_big.py)
#   long_texts.xls  50,000 rows of distinct texts over 250 characters
#                   (bench/make_long_texts.py), all through the shared
#                   string table
# and reports gridmont's peak memory.
#
# Needs: apt-get install hyperfine gnumeric python3-xlwt
# Usage: bench/writer.sh [BUILD_DIR] [WORK_DIR]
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
[ -f "$work/long_texts.xls" ] || /usr/bin/python3 "$here/make_long_texts.py" "$work/long_texts.xls"

for name in big long_texts; do
  in=$work/$name.xls
  echo "== $name.xls ($(stat -c %s "$in") bytes)"
  hyperfine --warmup 1 --runs "${RUNS:-5}" \
    --export-markdown "$work/$name.md" \
    -n "gridmont convert" "$gridmont convert $in $work/${name}_gridmont.xls" \
    -n "ssconvert" "ssconvert -T Gnumeric_Excel:excel_biff8 $in $work/${name}_gnumeric.xls"
  /usr/bin/time -f "gridmont convert peak memory: %M KiB" "$gridmont" convert "$in" "$work/${name}_gridmont.xls" >/dev/null
done
