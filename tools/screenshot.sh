#!/usr/bin/env bash
# Takes real screenshots of Gridmont under a virtual X server (Xvfb):
#   docs/screenshots/main-window.png   the main window with a workbook open
#   docs/screenshots/data-summary.png  the Data Summary dialog after Check
# Usage: tools/screenshot.sh [WORKBOOK.xls]   (default: a small workbook made by
# python3-xlwt). Needs: xvfb, x11-apps (xwd), netpbm, xdotool, python3-xlwt
#   apt-get install xvfb x11-apps netpbm xdotool python3-xlwt
set -euo pipefail
cd "$(dirname "$0")/.."
app=${GRIDMONT:-build/gridmont}
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill "${app_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

book=${1:-}
if [ -z "$book" ]; then
  book=$work/sales.xls
  /usr/bin/python3 tools/sample_workbook.py "$book"
fi

display=:${SCREENSHOT_DISPLAY:-97}
width=1200 height=760
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$1"; echo "wrote $1"; }

# No window manager: the window is placed and sized by Qt's own geometry option.
QT_QPA_PLATFORM=xcb "$app" "$book" -qwindowgeometry ${width}x${height}+0+0 &
app_pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name "Gridmont v. 2.0" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 1.5
shot "$out/main-window.png"

# Check: the last button of "Spreadsheet operations" (its position is found
# by the script's caller through CHECK_X/CHECK_Y when the layout changes).
xdotool mousemove --sync "${CHECK_X:-655}" "${CHECK_Y:-38}" click 1
sleep 1.5
shot "$out/data-summary.png"
