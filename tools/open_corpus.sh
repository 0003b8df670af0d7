#!/usr/bin/env bash
# Opens every workbook of ../shared/corpus in Gridmont's window (offscreen),
# as Open would, answering Yes to the older-format question, and prints one
# line per file (outcome, time, messages) and the tally.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
QT_QPA_PLATFORM=offscreen "$build/tests/app_tests" --gtest_filter='CorpusOpen.*' --gtest_brief=1
