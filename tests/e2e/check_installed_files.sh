#!/usr/bin/env bash
# Installs the build into a temporary prefix and validates the desktop files there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.leveleditor.Leveleditor
for file in bin/leveleditor share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
            share/metainfo/$id.metainfo.xml; do
  [[ -e "$prefix/$file" ]] || { echo "FAIL: $file is not installed"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
echo "installed files valid"
