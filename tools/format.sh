#!/usr/bin/env bash
# Lays out the C++ sources with .clang-format.
#   tools/format.sh           rewrites every tracked source file in place
#   tools/format.sh --check   changes nothing; lists the files whose layout
#                             differs and exits 1 when there are any
# clang-format comes from Debian's clang-format package (installed if missing
# when run as root).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-format >/dev/null
  else
    echo "clang-format is missing (apt-get install clang-format)" >&2
    exit 1
  fi
fi
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = "--check" ]; then
  differing=$(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 2 sh -c \
    'for f; do clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done' sh)
  if [ -n "$differing" ]; then
    echo "$differing"
    echo "The files above differ from .clang-format's layout (tools/format.sh fixes them)." >&2
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 2 clang-format --style=file -i
