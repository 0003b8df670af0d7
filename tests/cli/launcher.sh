#!/usr/bin/env bash
# `gridmont` without a subcommand hands its arguments to gridmont-window beside
# it, and says so clearly when that program is missing. Subcommands never
# start it. Usage: launcher.sh PATH/TO/gridmont
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$1" "$dir/gridmont"
fail() { echo "FAIL: $*" >&2; exit 1; }

touch "$dir/book.xls" "$dir/my book.xls"
out=$("$dir/gridmont" "$dir/book.xls" 2>&1); rc=$?
[ "$rc" -eq 1 ] || fail "missing window program: exit $rc, expected 1"
grep -q "cannot start the window program $dir/gridmont-window" <<<"$out" || fail "no clear message: $out"

printf '#!/bin/sh\necho "window:$0:$*"\n' >"$dir/gridmont-window"
chmod +x "$dir/gridmont-window"
out=$("$dir/gridmont" "$dir/my book.xls" 2>&1) || fail "window program not started: $out"
[ "$out" = "window:$dir/gridmont-window:$dir/my book.xls" ] || fail "arguments not passed on: $out"
out=$("$dir/gridmont") || fail "no arguments: $out"
[ "$out" = "window:$dir/gridmont-window:" ] || fail "no arguments: $out"
out=$("$dir/gridmont" "$dir/book.xls" -qwindowgeometry 800x600+0+0 "$dir/my book.xls" 2>&1) || fail "toolkit option: $out"
[ "$out" = "window:$dir/gridmont-window:$dir/book.xls -qwindowgeometry 800x600+0+0 $dir/my book.xls" ] || fail "toolkit option: $out"

# A word that is no file is a mistyped command: no window, exit 2.
refused() {  # EXPECTED-MESSAGE ARGS...
  local want=$1; shift
  out=$("$dir/gridmont" "$@" 2>&1); rc=$?
  [ "$rc" -eq 2 ] || fail "$*: exit $rc, expected 2"
  [ "$out" = "$want" ] || fail "$*: said '$out', expected '$want'"
}
refused "gridmont: unknown command 'dumpp' (did you mean 'dump'?), see gridmont --help" dumpp "$dir/book.xls"
refused "gridmont: unknown command 'frobnicate', see gridmont --help" frobnicate
refused "gridmont: unknown option '--frobnicate', see gridmont --help" --frobnicate
refused "gridmont: $dir/missing.xls: no such file, see gridmont --help" "$dir/book.xls" "$dir/missing.xls"
refused "gridmont: $dir is a folder, not a workbook, see gridmont --help" "$dir"

# Without a display the window program says what works instead of Qt's abort.
window=$(dirname "$1")/gridmont-window
if [ -x "$window" ]; then
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$window" 2>&1); rc=$?
  [ "$rc" -eq 1 ] || fail "no display: exit $rc, expected 1"
  grep -qx "gridmont: no display: use the command line (gridmont --help)" <<<"$out" || fail "no display: $out"
  ! grep -q "platform plugin" <<<"$out" || fail "no display: Qt's own errors shown: $out"
fi

out=$("$dir/gridmont" --version 2>&1) || fail "--version failed: $out"
case $out in window:*) fail "--version started the window program" ;; esac
"$dir/gridmont" probe "$dir/none.xls" >/dev/null 2>&1
[ $? -eq 1 ] || fail "probe of a missing file should exit 1 without the window"
echo "launcher: ok"
