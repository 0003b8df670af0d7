#!/usr/bin/env bash
# Times Open of the 65,535 x 20 benchmark workbook in the window (offscreen):
# from the Open command to the first screen painted, then Ctrl+End and paging.
# Usage: tools/first_screen.sh [FILE.xls]  (default: made by bench/make_big.py,
# which needs python3-xlwt)
set -euo pipefail
cd "$(dirname "$0")/.."
file=${1:-/tmp/gridmont-big.xls}
[ -f "$file" ] || /usr/bin/python3 bench/make_big.py "$file"
GRIDMONT_BIG_FILE=$file QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/tests/app_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='FirstScreen.*' --gtest_brief=1
