#!/usr/bin/env bash
# `gridmont query` stops cleanly on Ctrl+C (SIGINT: message, exit 130) and
# when the reader of its output goes away (exit 141, no message), even in the
# middle of a query that would run for ever. Usage: query_stop.sh PATH/TO/gridmont
set -u
set -m  # background jobs keep SIGINT, as a command at the terminal does
gridmont=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits until process $1 catches SIGINT (bit 1 of SigCgt), so that the signal
# reaches the query and not a program still starting (slow under the
# sanitizers or on a busy machine).
catching_sigint() {
  local mask
  for _ in $(seq 200); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (( (16#$mask >> 1) & 1 )) && return 0
    sleep 0.05
  done
  return 1
}

# The smallest workbook: a BIFF5 worksheet holding nothing (BOF, EOF).
printf '\x09\x08\x08\x00\x00\x05\x10\x00\x00\x00\x00\x00\x0a\x00\x00\x00' >"$dir/empty.xls"
endless='WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)'

# Ctrl+C while SQLite counts without end, and while rows stream out.
for sql in "$endless SELECT count(*) FROM c" "$endless SELECT x FROM c"; do
  "$gridmont" query "$dir/empty.xls" "$sql" >"$dir/out" 2>"$dir/err" &
  pid=$!
  catching_sigint "$pid" || fail "no SIGINT handler after 10 s: $sql"
  sleep 0.2
  kill -INT "$pid"
  timeout 5 tail --pid="$pid" -f /dev/null || { kill -KILL "$pid"; fail "Ctrl+C did not stop: $sql"; }
  wait "$pid"; rc=$?
  [ "$rc" -eq 130 ] || fail "Ctrl+C: exit $rc, expected 130 ($sql)"
  grep -qx "gridmont query: $dir/empty.xls: interrupted" "$dir/err" || fail "Ctrl+C message: $(cat "$dir/err")"
done

# A closed pipe ends the endless stream at once, quietly.
timeout 5 "$gridmont" query "$dir/empty.xls" "$endless SELECT x FROM c" 2>"$dir/err" | head -n 1 >"$dir/out"
rc=${PIPESTATUS[0]}
[ "$rc" -eq 141 ] || fail "closed pipe: exit $rc, expected 141"
[ ! -s "$dir/err" ] || fail "closed pipe printed: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = x ] || fail "closed pipe output: $(cat "$dir/out")"
echo "query stop: ok"
