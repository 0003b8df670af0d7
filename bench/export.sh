#!/usr/bin/env bash
# Times `gridmont export` on the 65,535 x 20 workbook grouped by two columns
# with sums in the footers (goals: under 0.5 s, under 150 MB peak), beside
# `gridmont summarize` with the same settings (the same load, grouping and
# summaries, without the file), so the difference is the export itself.
# Peak memory from /usr/bin/time. The export alone, without the table load,
# is timed by bench/export_bench.cpp (Google Benchmark).
# Usage: bench/export.sh [FILE.xls]  (default: made by
# bench/tables/make_big_sheet.py, which needs python3-xlwt); needs hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
gridmont=${GRIDMONT:-build/gridmont}
file=${1:-${BENCH_DIR:-/tmp}/gridmont_bench_65535x20.xls}
[ -f "$file" ] || /usr/bin/python3 bench/tables/make_big_sheet.py "$file"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
settings=(--group-by col2 --group-by col6 --sum col1 --sum col4 --sum col5 --sum col8 --sum col9 --sum col12
          --sum col13 --sum col16 --sum col17 --sum col20)
hyperfine --warmup 1 --runs 5 \
  "$gridmont summarize '$file' ${settings[*]} > /dev/null" \
  "$gridmont export '$file' '$out/export.xls' ${settings[*]} > /dev/null 2>&1"
/usr/bin/time -f "export: %e s, peak %M KB" "$gridmont" export "$file" "$out/export.xls" "${settings[@]}" >/dev/null
ls -l "$out/export.xls"
