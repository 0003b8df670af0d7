#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with ctest.
#   ./test.sh              the Release build in build/ and every suite
#   ./test.sh --sanitize   the suites without Qt, built with AddressSanitizer
#                          and UndefinedBehaviorSanitizer in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=${BUILD_DIR:-build-sanitize}
  tools/build.sh -DGRIDMONT_WERROR=ON -DGRIDMONT_BUILD_APP=OFF -DGRIDMONT_SANITIZE=ON
  # Any report ends the test that caused it; leaks count as reports.
  # SIGBUS is left to the program: its guard against truncated mapped files
  # handles it as in a normal build (a test checks that a foreign one kills).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:handle_sigbus=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  export BUILD_DIR=${BUILD_DIR:-build}
  tools/build.sh -DGRIDMONT_WERROR=ON
fi
# The sources keep .clang-format's layout (tools/format.sh lays them out);
# the check lists tracked files, so it runs in a git checkout only.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then tools/format.sh --check; fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
