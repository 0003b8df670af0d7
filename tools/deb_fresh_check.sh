#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 and runs it there: a
# minimal bookworm system is made with debootstrap in a temporary folder,
# `apt-get install ./gridmont_*.deb` runs inside it (so apt must find every
# dependency), then the installed programs convert a workbook (to .xls and
# .xlsx, which needs the libxlsxwriter opened at run time) and dump it, and
# the window starts on it (offscreen). As root; needs network access to the
# Debian mirror and about 1 GB of disk; takes a few minutes.
# Usage: tools/deb_fresh_check.sh [PATH/TO/gridmont_VERSION_ARCH.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls -t build-deb/gridmont_*.deb 2>/dev/null | head -1)}
[ -f "$deb" ] || { echo "no package: run tools/make_deb.sh first" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
root=$(mktemp -d /tmp/gridmont-fresh.XXXXXX)
cleanup() { umount "$root/proc" 2>/dev/null || true; rm -rf --one-file-system "$root"; }
trap cleanup EXIT
echo "debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
printf '\x09\x00\x04\x00\x02\x00\x10\x00\x03\x00\x0f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0c\x40\x0a\x00\x00\x00' \
  >"$root/tmp/book.xls"  # Excel 2.1: BOF, NUMBER A1 = 3.5, EOF
chroot "$root" /bin/bash -euo pipefail -c "
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb") >/dev/null
  gridmont --version
  gridmont --help | grep 'User manual: /usr/share/doc/gridmont/manual/index.html'
  gridmont convert /tmp/book.xls /tmp/out.xls
  gridmont dump /tmp/out.xls
  gridmont convert /tmp/book.xls /tmp/out.xlsx  # libxlsxwriter, opened at run time
  gridmont-window --version
  set +e
  QT_QPA_PLATFORM=offscreen timeout 5 gridmont-window /tmp/book.xls
  status=\$?
  [ \$status = 124 ] || { echo \"the window ended with status \$status\" >&2; exit 1; }
  echo 'the window ran until stopped'
"
echo "fresh install: ok"
