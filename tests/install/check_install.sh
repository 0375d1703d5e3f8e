#!/bin/sh
# Installs the build into a temporary prefix (with a blank in it) and checks the tree as a
# desktop sees it: programs, desktop entries, the MIME type, icons and the editor's data.
# Usage: check_install.sh build-dir [cmake]
set -eu
build=$1
cmake=${2:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/mein prefix"
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }

for p in VelmoRun VelmoEdit VelmoStub VelmoBuild VelmoCheck VelmoReg; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p missing"
done
share="$prefix/share"
for f in applications/velmo-run.desktop applications/velmo-edit.desktop mime/packages/velmo-skript.xml \
         icons/hicolor/scalable/apps/velmo-run.svg icons/hicolor/scalable/apps/velmo-edit.svg \
         icons/hicolor/scalable/mimetypes/application-x-velmo-script.svg \
         velmo/VMTrans.lst velmo/Skripts/hallo.vlm; do
  [ -f "$share/$f" ] || fail "share/$f missing"
done

desktop-file-validate "$share/applications/velmo-run.desktop" "$share/applications/velmo-edit.desktop" \
  || fail "desktop-file-validate"
# The entries start the installed programs, quoted for the blank.
grep -qxF "Exec=\"$prefix/bin/VelmoRun\" %f" "$share/applications/velmo-run.desktop" \
  || fail "velmo-run.desktop: $(grep '^Exec=' "$share/applications/velmo-run.desktop")"
grep -qxF "Exec=\"$prefix/bin/VelmoEdit\" %f /E" "$share/applications/velmo-edit.desktop" \
  || fail "velmo-edit.desktop: $(grep '^Exec=' "$share/applications/velmo-edit.desktop")"

# The file type, in both letter cases, from this prefix alone.
update-mime-database "$share/mime" >/dev/null 2>&1
printf '^Probe\r\n1\tKommentar\r\n' >"$tmp/probe.vlm"
printf '^Titel\r\n' >"$tmp/ALT.VLM"
for f in probe.vlm ALT.VLM; do
  type=$(HOME="$tmp" XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share" XDG_CURRENT_DESKTOP=GNOME GIO_USE_VFS=local \
         xdg-mime query filetype "$tmp/$f")
  [ "$type" = "application/x-velmo-script" ] || fail "$f has the type '$type'"
done
echo "installed tree ok: $prefix"
