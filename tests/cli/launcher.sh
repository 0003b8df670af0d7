#!/usr/bin/env bash
# `gridmont` without a subcommand hands its arguments to gridmont-window beside
# it, and says so clearly when that program is missing. Subcommands never
# start it. Usage: launcher.sh PATH/TO/gridmont
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$1" "$dir/gridmont"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$dir/gridmont" book.xls 2>&1); rc=$?
[ "$rc" -eq 1 ] || fail "missing window program: exit $rc, expected 1"
grep -q "cannot start the window program $dir/gridmont-window" <<<"$out" || fail "no clear message: $out"

printf '#!/bin/sh\necho "window:$0:$*"\n' >"$dir/gridmont-window"
chmod +x "$dir/gridmont-window"
out=$("$dir/gridmont" "my book.xls" 2>&1) || fail "window program not started: $out"
[ "$out" = "window:$dir/gridmont-window:my book.xls" ] || fail "arguments not passed on: $out"
out=$("$dir/gridmont") || fail "no arguments: $out"
[ "$out" = "window:$dir/gridmont-window:" ] || fail "no arguments: $out"

out=$("$dir/gridmont" --version 2>&1) || fail "--version failed: $out"
case $out in window:*) fail "--version started the window program" ;; esac
"$dir/gridmont" probe "$dir/none.xls" >/dev/null 2>&1
[ $? -eq 1 ] || fail "probe of a missing file should exit 1 without the window"
echo "launcher: ok"
