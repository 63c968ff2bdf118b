#!/usr/bin/env bash
# Builds the packages a second time, from a copy of the sources whose files are
# group-writable (as a checkout under umask 002 has them), in another folder, later,
# under umask 002 and another time zone and locale, and compares them with the
# packages that check_debian_package.sh built in FIRST: the .deb, the .dsc and the
# source tarball must be byte for byte the same. Where they differ, diffoscope says how.
# Usage: check_reproducible.sh SOURCE_DIR FIRST OUT
set -euo pipefail
source=$1
first=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

first_deb=$(ls "$first"/leveleditor_*.deb 2>/dev/null) || { echo "FAIL: no first package in $first"; exit 1; }
status=0
(
  umask 002
  copy=$out/checkout
  mkdir "$copy"
  git -C "$source" ls-files -z | while IFS= read -r -d '' file; do
    [[ -e "$source/$file" || -L "$source/$file" ]] && printf '%s\0' "$file"
  done | tar -C "$source" --null --files-from=- --mode=g+w -cf - | tar -C "$copy" -xf -
  git -C "$copy" init -q && git -C "$copy" add -A -f
  TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=nocheck "$copy/scripts/build-package" "$out/elsewhere"
) >"$out/build.log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 40 "$out/build.log"
  echo "FAIL: the second dpkg-buildpackage failed (whole log: $out/build.log)"
  exit 1
fi
differ=0
for first_file in "$first_deb" "$first"/leveleditor_*.dsc "$first"/leveleditor_*.tar.*; do
  name=$(basename "$first_file")
  second_file=$out/elsewhere/$name
  [[ -f "$second_file" ]] || { echo "FAIL: the second build made no $name"; exit 1; }
  if cmp -s "$first_file" "$second_file"; then
    echo "$name: both builds byte for byte the same ($(sha256sum <"$first_file" | cut -c1-16)...)"
    continue
  fi
  echo "FAIL: the two builds of $name differ"
  differ=1
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$first_file" "$second_file" | head -n 200 || true
  fi
done
exit "$differ"
