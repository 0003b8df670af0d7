#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy's checks over the sources (src/, or the
# files or folders given), using build/compile_commands.json; any finding
# fails it. Takes a few minutes on two cores: it is not part of ./test.sh.
#   tools/tidy.sh                  every .cpp file under src/
#   tools/tidy.sh src/cli FILE...  only those
# clang-tidy comes from Debian's clang-tidy package (installed if missing
# when run as root).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-tidy >/dev/null || ! command -v run-clang-tidy >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-tidy >/dev/null
  else
    echo "clang-tidy is missing (apt-get install clang-tidy)" >&2
    exit 1
  fi
fi
build_dir=${BUILD_DIR:-build}
if [ ! -f "$build_dir/compile_commands.json" ]; then
  BUILD_DIR=$build_dir tools/build.sh -DGRIDMONT_WERROR=ON
fi
paths=("${@:-src}")
mapfile -t files < <(git ls-files -- "${paths[@]}" | grep '\.cpp$')
# The build's GCC-only warning flags mean nothing to clang; the Qt sources
# need the generated moc files, which a configured build has.
run-clang-tidy -quiet -p "$build_dir" -j "${TIDY_JOBS:-2}" \
  -extra-arg=-Wno-unknown-warning-option "${files[@]/#/$PWD/}"
