#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60), one after the other, seeded with containers our writer makes and,
# when present, the shared corpus. Usage: fuzz/run.sh [SECONDS [TARGET...]]
# (targets: container_fuzz probe_fuzz biff_fuzz; default all).
# What a target learns stays in build-fuzz/fuzz-corpus-TARGET for the next run.
# An input counts as a hang after 60 s: the table engine's largest seeds take
# a second under the sanitizers, and ten times that on a machine busy with
# other work, which a shorter limit reported as hangs. Memory is limited to
# 2 GB: a 36 KB workbook may hold a sheet of 65,536 rows by 256 columns (one
# far cell), and the query that keeps its rows for the analysis holds 16.7
# million values, about 1 GB under the address sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(container_fuzz probe_fuzz biff_fuzz)
build=${FUZZ_BUILD_DIR:-build-fuzz}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRIDMONT_BUILD_FUZZ=ON -DGRIDMONT_BUILD_APP=OFF -DGRIDMONT_BUILD_TESTS=OFF
fi
cmake --build "$build" --parallel 2 --target "${targets[@]}" fuzz_seed_writer

seeds="$build/fuzz-seeds"
mkdir -p "$seeds"
# Seeds: flat BOFs, our own containers and, when the shared corpus is there,
# its smaller files (other writers' layouts).
printf '\x09\x00\x04\x00\x02\x00\x10\x00' > "$seeds/biff2"
printf '\x09\x08\x08\x00\x00\x05\x05\x00' > "$seeds/biff5"
"$build/fuzz/fuzz_seed_writer" "$seeds"
shared=${GRIDMONT_SHARED_DIR:-../shared}
if [ -d "$shared/corpus" ]; then
  find "$shared/corpus" -name '*.xls' -size -256k -exec cp -n {} "$seeds/" \;
fi

status=0
for target in "${targets[@]}"; do
  work="$build/fuzz-corpus-$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  "$build/fuzz/$target" "$work" "$seeds" -max_total_time="$seconds" -max_len=131072 \
    -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 -artifact_prefix="$build/$target-" 2>&1 | tail -n 12 || status=1
done
exit $status
