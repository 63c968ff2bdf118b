#!/usr/bin/env bash
# Builds the Debian source and binary packages with dpkg-buildpackage (the test
# suite left out: it has just run in the build that runs this) and checks them as
# Debian would: lintian (pedantic, with info tags shown) on the .changes finds no
# error and no warning; every file the package promises is in it; the control
# fields; the programs are hardened and run from the package; tumbler makes
# thumbnails with the packaged thumbnailer. The packages stay in OUT for the
# reproducibility check.
# Usage: check_debian_package.sh SOURCE_DIR OUT
set -euo pipefail
source=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

fail() { echo "FAIL: $*"; exit 1; }

if ! DEB_BUILD_OPTIONS="nocheck" "$source/scripts/build-package" "$out" >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  fail "dpkg-buildpackage failed (whole log: $out/build.log)"
fi
changes=$(ls "$out"/leveleditor_*_*.changes)
deb=$(ls "$out"/leveleditor_*.deb)
ls "$out"/leveleditor_*.dsc >/dev/null || fail "no source package"

echo "lintian --pedantic --display-info $(basename "$changes"):"
# Lintian warns on stderr when run as root; that line is about the test, not the package.
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$changes" >"$out/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$out/lintian.txt" || true

id=org.leveleditor.Leveleditor
mime_icon=application-x-leveleditor-level
expected=(
  ./usr/bin/leveleditor
  ./usr/bin/lvl
  ./usr/share/man/man1/leveleditor.1.gz
  ./usr/share/doc/leveleditor/copyright
  ./usr/share/doc/leveleditor/changelog.gz
  ./usr/share/doc/leveleditor/saving.md
  ./usr/share/applications/$id.desktop
  ./usr/share/metainfo/$id.metainfo.xml
  ./usr/share/mime/packages/$id.xml
  ./usr/share/icons/hicolor/scalable/apps/$id.svg
  ./usr/share/icons/hicolor/scalable/mimetypes/$mime_icon.svg
)
for size in 16 32 48 64 128 256; do
  expected+=(./usr/share/icons/hicolor/${size}x$size/apps/$id.png
             ./usr/share/icons/hicolor/${size}x$size/mimetypes/$mime_icon.png)
done
# Built with lvl, in tools/lvl: its manual page, its bash completion, and the
# thumbnailer that draws level files for file managers.
expected+=(
  ./usr/share/man/man1/lvl.1.gz
  ./usr/share/bash-completion/completions/lvl
  ./usr/share/thumbnailers/$id.thumbnailer
  ./usr/share/leveleditor/lvl-json.schema.json
)
contents=$(dpkg-deb -c "$deb")
contents=$(awk '{print $6}' <<<"$contents")
# Missing files are all listed, at the end, after the other checks have run.
missing=()
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || missing+=("$file")
done

field() { dpkg-deb -f "$deb" "$1"; }
source_field() { grep -m1 "^$1:" "$out"/leveleditor_*.dsc | cut -d' ' -f2-; }
[[ $(source_field Format) == "3.0 (native)" ]] || fail "source Format: $(source_field Format)"
[[ $(field Package) == leveleditor ]] || fail "package name: $(field Package)"
[[ $(field Section) == graphics ]] || fail "Section: $(field Section)"
[[ $(field Recommends) == fonts-comic-neue ]] || fail "Recommends: $(field Recommends)"
[[ $(field Maintainer) != *localhost* ]] || fail "Maintainer: $(field Maintainer)"
(($(field Description | wc -l) >= 5)) || fail "the extended description is missing"
depends=$(field Depends)
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins qt6-translations-l10n; do
  grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
# The window icon is a PNG compiled into the program: nothing needs QtSvg.
! grep -q libqt6svg6 <<<"$depends" || fail "Depends names libqt6svg6, which nothing needs: $depends"

# Unpacked into a throwaway root: the programs are the hardened ones we built.
root=$out/root
dpkg-deb -x "$deb" "$root"
# (Each listing is read whole before grep looks at it: grep -q stops early, and
# the writer's SIGPIPE would fail the pipeline under pipefail.)
for program in leveleditor lvl; do
  binary=$root/usr/bin/$program
  sections=$(readelf --section-headers --wide "$binary")
  dynamic=$(readelf --dynamic "$binary")
  segments=$(readelf --program-headers "$binary")
  symbols=$(readelf --dyn-syms --wide "$binary")
  ! grep -qw '\.comment' <<<"$sections" || fail "$program keeps a .comment section"
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO segment"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -q '__[a-z]*_chk@' <<<"$symbols" || fail "$program calls no fortified function"
done
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/leveleditor" --version) == "leveleditor $(field Version)" ]] \
  || fail "leveleditor --version from the package"

# The manual pages render without a warning, and the tools that index them read them.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$(basename "$page") renders with warnings: $warnings"
  lexgrog "$page" >/dev/null || fail "lexgrog cannot read $(basename "$page")"
done

# The packaged thumbnailer entry and lvl, run by XFCE's thumbnail service.
tumbler_status=0
python3 -B "$(dirname "$0")/check_tumbler_thumbnails.py" "$root/usr" || tumbler_status=$?
((tumbler_status == 0 || tumbler_status == 77)) || fail "tumbler makes no thumbnails with the package"
for file in "${missing[@]}"; do echo "FAIL: $file is not in the package"; done
((${#missing[@]} == 0)) || exit 1
((lintian_status == 0)) || fail "lintian reports errors or warnings (status $lintian_status)"
! grep -q '^[EW]: ' "$out/lintian.txt" || fail "lintian reports errors or warnings"
echo "package $(basename "$deb"): Depends: $depends"
