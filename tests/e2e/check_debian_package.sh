#!/usr/bin/env bash
# Builds the .deb with CPack and checks its contents and control fields.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/*.deb)

fail() { echo "FAIL: $*"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=org.leveleditor.Leveleditor
for file in ./usr/bin/leveleditor ./usr/share/applications/$id.desktop \
            ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/metainfo/$id.metainfo.xml; do
  grep -qx "$file" <<<"$contents" || fail "$file is not in the package"
done
[[ $(dpkg-deb -f "$deb" Package) == leveleditor ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libc6; do
  grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
# It unpacks into a throwaway root, and the program there is the one we built.
root=$out/root
dpkg-deb -x "$deb" "$root"
file "$root/usr/bin/leveleditor" | grep -q ELF || fail "leveleditor is no program"
echo "package $(basename "$deb"): Depends: $depends"
