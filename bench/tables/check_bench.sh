#!/usr/bin/env bash
# Times `gridmont check` on the 65,535 x 20 workbook (goal: under 0.5 s and
# under 200 MB). Usage: bench/tables/check_bench.sh [path/to/gridmont]
# The workbook is generated once (python3-xlwt) into ${BENCH_DIR:-/tmp}.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
gridmont=${1:-$here/../../build/gridmont}
file=${BENCH_DIR:-/tmp}/gridmont_bench_65535x20.xls
if [ ! -f "$file" ]; then
  echo "generating $file ..."
  /usr/bin/python3 "$here/make_big_sheet.py" "$file"
fi
"$gridmont" check "$file" | head -2
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 10 "$gridmont check $file"
fi
# CPU time and peak memory; on a shared machine the CPU time is the figure
# that does not depend on the other jobs.
for i in 1 2 3; do
  /usr/bin/time -f "run $i: %e s wall, %U s user + %S s system, %M KB max resident" "$gridmont" check "$file" >/dev/null
done
