#!/usr/bin/env bash
# Times the BIFF8 reader on a 65,535 x 20 workbook, on the same run:
#   gridmont dump FILE > /dev/null
#   xlrd loading the same file (the fastest reader a user would pick instead)
#   walk_records_tool FILE (the floor: read the file and walk its record headers)
# and reports peak memory of `gridmont dump` with /usr/bin/time -v.
#
# Needs: apt-get install hyperfine python3-xlwt python3-xlrd time
# and a build with the benchmarks: cmake -B build -DGRIDMONT_BUILD_BENCH=ON
# (walk_records_tool is built from bench/walk_records_tool.cpp).
#
# Usage: bench/reader.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
file=${BIG_XLS:-/tmp/gridmont-bench-big.xls}
[ -f "$file" ] || /usr/bin/python3 bench/make_big.py "$file"
walker=$(find "$build" -name walk_records_tool -type f -perm -u+x | head -n1)
[ -n "$walker" ] || { echo "walk_records_tool not built (configure with -DGRIDMONT_BUILD_BENCH=ON)" >&2; exit 1; }

hyperfine --warmup 1 --runs ${RUNS:-5} \
  -n "gridmont dump" "$build/gridmont dump $file > /dev/null" \
  -n "xlrd" "/usr/bin/python3 -c 'import xlrd; xlrd.open_workbook(\"$file\")'" \
  -n "floor (record walk)" "$walker $file"

echo
echo "peak memory of gridmont dump:"
/usr/bin/time -v "$build/gridmont" dump "$file" 2>&1 >/dev/null | grep -E "Maximum resident|Elapsed"
