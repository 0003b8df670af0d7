#!/usr/bin/env bash
# Takes the screenshots of the analysis window under a virtual X server:
#   docs/screenshots/analysis-grouped.png     orders grouped by Region and
#       Product, expanded, Qty summed and Price's maximum in the footers
#   docs/screenshots/style-sheet-editor.png   Format... on the Footer style
# It works the window as a user does (xdotool clicks and drags), on the
# workbook tools/orders_workbook.py writes. Needs: xvfb, x11-apps (xwd),
# netpbm, xdotool, python3-xlwt
#   apt-get install xvfb x11-apps netpbm xdotool python3-xlwt
set -euo pipefail
cd "$(dirname "$0")/.."
app=${GRIDMONT:-build/gridmont}
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill "${app_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/bin/python3 tools/orders_workbook.py "$work/orders.xls"

display=:${SCREENSHOT_DISPLAY:-97}  # a display number no other X server uses
width=1200 height=760
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1

shot() { xwd -silent "$@" | xwdtopnm 2>/dev/null | pnmtopng; }
# Drags with the mouse from (x1, y1) to (x2, y2) in steps, as a hand does.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.2 mousemove $(($1 + 10)) $(($2 - 2)) sleep 0.2 \
    mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) sleep 0.2 mousemove "$3" "$4" sleep 0.3 mouseup 1
  sleep 0.8
}
# Right-clicks a footer cell and picks item N (0 = Sum) of its menu, which
# opens below the mouse, or above it near the bottom of the screen.
summary() {
  local top=$2
  (($2 + 140 > height)) && top=$(($2 - 132))
  xdotool mousemove "$1" "$2" click 3
  sleep 0.6
  xdotool mousemove $(($1 + 25)) $((top + 11 + 22 * $3)) click 1
  sleep 0.5
}

QT_QPA_PLATFORM=xcb "$app" "$work/orders.xls" -qwindowgeometry ${width}x${height}+0+0 &
app_pid=$!
for _ in $(seq 100); do
  xdotool search --name "Gridmont v. 2.0" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
xdotool mousemove 35 145 click 1      # side bar: Information
sleep 1.5
drag 140 98 300 73                     # Region into the group-by box
drag 150 98 260 73                     # Product beside it
xdotool mousemove 160 38 click 1       # Expand All
sleep 0.8
summary 160 723 0                      # footer of Qty: Sum
summary 300 723 2                      # footer of Price: Max
summary 160 215 0                      # group footer of Qty: Sum
summary 300 215 2                      # group footer of Price: Max
xdotool mousemove 600 400
sleep 0.5
shot -root > "$out/analysis-grouped.png"
echo "wrote $out/analysis-grouped.png"

xdotool mousemove 370 38 click 1       # Format...
sleep 1.5
editor=$(xdotool search --name "StyleSheet Editor" | head -1)
xdotool mousemove 310 199 click 1      # the Footer style
sleep 0.8
shot -id "$editor" > "$out/style-sheet-editor.png"
echo "wrote $out/style-sheet-editor.png"
