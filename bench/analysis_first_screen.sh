#!/usr/bin/env bash
# Times the analysis window on the 65,535 x 20 workbook (offscreen): from the
# Information command to the first screen of the results window (goal: under
# 0.5 s), then grouping by two columns, Expand All and scrolling.
# Usage: bench/analysis_first_screen.sh [FILE.xls]  (default: made by
# bench/tables/make_big_sheet.py, which needs python3-xlwt)
set -euo pipefail
cd "$(dirname "$0")/.."
file=${1:-${BENCH_DIR:-/tmp}/gridmont_bench_65535x20.xls}
[ -f "$file" ] || /usr/bin/python3 bench/tables/make_big_sheet.py "$file"
for i in 1 2 3; do
  GRIDMONT_BIG_FILE=$file QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/tests/app_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='AnalysisFirstScreen.*' --gtest_brief=1 | grep -E "first screen|steps"
done
