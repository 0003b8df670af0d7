#!/usr/bin/env bash
# Times a cold start of the empty main window: from exec to the window being
# mapped on an X display (Xvfb), RUNS times, and prints each time and the
# median. Also prints the CPU time the program used (user + system), which
# tells our work apart from waiting for the display and the loader.
# Usage: bench/window_start.sh [RUNS]   (needs Xvfb and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
window=${BUILD_DIR:-build}/gridmont-window
display=:${BENCH_DISPLAY:-42}
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$window" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync looks only every half second: look every 5 ms.
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  cpu=$(awk '{printf "%.0f", ($14 + $15) * 1000 / '"$(getconf CLK_TCK)"'}' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "shown after $ms ms (cpu $cpu ms)"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}')
echo "median: $median ms over $runs runs"
