#!/usr/bin/env bash
# Installs what is missing, builds and starts Gridmont (on FILE.xls if given).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
tools/build.sh
exec ./build/gridmont "$@"
