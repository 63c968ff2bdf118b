#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the desktop's view of it
# there: the desktop entry and AppStream data validate, the icons have their
# sizes, the manual pages render, and after update-mime-database a level file is
# of the level type (found through XDG_DATA_DIRS, as file managers find it).
# Usage: check_installed_files.sh BUILD_DIR [DEBIAN_DOCS]  (DEBIAN_DOCS 0: the build
# leaves the copyright and changelog to debhelper, so they are not expected)
set -euo pipefail
build=$1
debian_docs=${2:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/leveleditor-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }

id=org.leveleditor.Leveleditor
type=application/x-leveleditor-level
mime_icon=application-x-leveleditor-level
expected=(bin/leveleditor bin/lvl share/man/man1/leveleditor.1 share/applications/$id.desktop
          share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml
          share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/scalable/mimetypes/$mime_icon.svg
          # built with lvl, in tools/lvl
          share/man/man1/lvl.1 share/bash-completion/completions/lvl share/thumbnailers/$id.thumbnailer
          share/leveleditor/lvl-json.schema.json share/doc/leveleditor/saving.md)
if ((debian_docs)); then
  expected+=(share/doc/leveleditor/copyright share/doc/leveleditor/changelog.gz)
fi
# Missing files are all listed, at the end, after the other checks have run.
missing=()
for file in "${expected[@]}"; do
  [[ -e "$prefix/$file" ]] || missing+=("$file")
done
for size in 16 32 48 64 128 256; do
  for icon in apps/$id mimetypes/$mime_icon; do
    png=$prefix/share/icons/hicolor/${size}x$size/$icon.png
    [[ -e "$png" ]] || fail "${size}x$size/$icon.png is not installed"
    description=$(file --brief "$png")
    [[ "$description" == "PNG image data, $size x $size,"* ]] || fail "${size}x$size/$icon.png: $description"
  done
done

desktop-file-validate "$prefix/share/applications/$id.desktop"
grep -q '^Keywords\[de\]=' "$prefix/share/applications/$id.desktop" || fail "no German keywords"
# The editor tells the desktop when its window is up, so the launcher's busy cursor ends.
grep -qx 'StartupNotify=true' "$prefix/share/applications/$id.desktop" || fail "no StartupNotify=true"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"

for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$(basename "$page") renders with warnings: $warnings"
  lexgrog "$page" >/dev/null || fail "lexgrog cannot read $(basename "$page")"
done

# The MIME database of the prefix, as the package's trigger makes it in /usr.
XDG_DATA_DIRS=$prefix/share:/usr/share update-mime-database "$prefix/share/mime"
grep -q '<comment xml:lang="de">Leveldatei</comment>' "$prefix/share/mime/${type}.xml" \
  || fail "the type has no German comment"
# A level (a ring of walls), and the same bytes under another name.
python3 -c 'import struct, sys
cells = [9 if c in (0, 67) or r in (0, 39) else 0 for r in range(40) for c in range(68)]
sys.stdout.buffer.write(struct.pack("<2720i", *cells))' >"$work/Level001.lvl"
cp "$work/Level001.lvl" "$work/Level001.dat"
# GIO reads shared-mime-info as GNOME Files, Nemo and Caja do; only the prefix and
# the system's data are searched, and no user's.
content() {
  XDG_DATA_HOME=$work/nohome XDG_DATA_DIRS=$prefix/share:/usr/share \
    gio info --attributes=standard::content-type,standard::icon "$1"
}
level=$(content "$work/Level001.lvl")
grep -qx "  standard::content-type: $type" <<<"$level" || fail "Level001.lvl is not $type: $level"
grep -q "standard::icon: $mime_icon," <<<"$level" || fail "Level001.lvl has not the type's icon: $level"
other=$(content "$work/Level001.dat")
! grep -q "$type" <<<"$other" || fail "a file not named .lvl is taken for a level: $other"

# A double-click on a level opens it in the editor: the entry takes one file and
# names the type, and after update-desktop-database (the package's trigger) the
# desktop's own lookup names our entry as the type's application.
entry=$prefix/share/applications/$id.desktop
grep -qx 'Exec=leveleditor %f' "$entry" || fail "the desktop entry does not pass the file it opens"
grep -qx "MimeType=$type;" "$entry" || fail "the desktop entry does not name $type"
update-desktop-database "$prefix/share/applications"
default=$(XDG_CONFIG_HOME=$work/noconfig XDG_CONFIG_DIRS=$work/noconfig XDG_DATA_HOME=$work/nohome \
  XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP= xdg-mime query default "$type")
[[ "$default" == "$id.desktop" ]] || fail "xdg-mime names '$default' as the application for $type"
for file in "${missing[@]}"; do echo "FAIL: $file is not installed"; done
((${#missing[@]} == 0)) || exit 1
echo "installed files valid; Level001.lvl is $type"
