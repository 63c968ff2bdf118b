#!/usr/bin/env bash
# Builds the binary package a second time, from the same sources in another folder,
# later, under umask 002 and another time zone and locale, and compares it with the
# package that check_debian_package.sh built in FIRST: the two .deb files must be
# byte for byte the same. Where they differ, diffoscope says how.
# Usage: check_reproducible.sh SOURCE_DIR FIRST OUT
set -euo pipefail
source=$1
first=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

first_deb=$(ls "$first"/leveleditor_*.deb 2>/dev/null) || { echo "FAIL: no first package in $first"; exit 1; }
status=0
(umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
  "$source/scripts/build-package" "$out/elsewhere" -b) >"$out/build.log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 40 "$out/build.log"
  echo "FAIL: the second dpkg-buildpackage failed (whole log: $out/build.log)"
  exit 1
fi
second_deb=$out/elsewhere/$(basename "$first_deb")
[[ -f "$second_deb" ]] || { echo "FAIL: the second build made no $(basename "$first_deb")"; exit 1; }

if cmp -s "$first_deb" "$second_deb"; then
  echo "$(basename "$first_deb"): both builds byte for byte the same ($(sha256sum <"$first_deb" | cut -c1-16)...)"
  exit 0
fi
echo "FAIL: the two builds of $(basename "$first_deb") differ"
if command -v diffoscope >/dev/null; then
  diffoscope --text - "$first_deb" "$second_deb" | head -n 200 || true
fi
exit 1
