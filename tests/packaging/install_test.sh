#!/usr/bin/env bash
# Installs into a temporary prefix through DESTDIR, checks that exactly the
# two programs, their man pages, the licence, the changelog and the Cura
# script land there, converts a real file with the
# installed binary and previews it with the installed orvane-view.
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user's own install wrote build/install_manifest.txt, which the
# README's uninstall reads: the test installs its one component, whose
# manifest is install_manifest_orvane.txt, and leaves that file alone.
user_manifest=$build/install_manifest.txt
before=$(cat "$user_manifest" 2>/dev/null || echo none)
DESTDIR="$work/root" cmake --install "$build" --component orvane --prefix /opt/orvane > /dev/null
[ "$(cat "$user_manifest" 2>/dev/null || echo none)" = "$before" ] ||
  { echo "the install test changed $user_manifest"; exit 1; }
manifest=$build/install_manifest_orvane.txt
(cd "$work/root" && find . -type f -o -type l | sort) > "$work/files"
printf '%s\n' ./opt/orvane/bin/orvane ./opt/orvane/share/man/man1/orvane.1.gz \
  ./opt/orvane/bin/orvane-view ./opt/orvane/share/man/man1/orvane-view.1.gz \
  ./opt/orvane/share/doc/orvane/copyright ./opt/orvane/share/doc/orvane/changelog.gz \
  ./opt/orvane/share/cura/resources/scripts/OrvaneConvert.py | sort > "$work/expected"
diff -u "$work/expected" "$work/files"
# The manifest lists exactly those, so that the README's uninstall removes them all.
sed 's|^|.|' "$manifest" | sort > "$work/manifest"
diff -u "$work/expected" "$work/manifest"
zcat "$work/root/opt/orvane/share/man/man1/orvane.1.gz" | cmp -s - "$source/doc/orvane.1"

sample=$source/../shared/corpus/skeinforge-12.01-makerbot-box-centred.gcode
[ -f "$sample" ] || sample=$source/examples/square.gcode
cp "$sample" "$work/box.gcode"
(cd "$work" && "$work/root/opt/orvane/bin/orvane" box.gcode) > "$work/console"
grep -qx "Orvane Conversion completed without errors." "$work/console"
cmp -s "$sample" "$work/box.bak"
head -n 1 "$work/box.gcode" | grep -qx "; Orvane Converter $version"
(cd "$work" && "$work/root/opt/orvane/bin/orvane-view" box.gcode) > "$work/view-console"
grep -qx "Original: box.bak" "$work/view-console"
grep -q '^Wrote box.html: ' "$work/view-console"
grep -q '^<!DOCTYPE html>' "$work/box.html"
echo "install test passed"
# The README's uninstall, under the same DESTDIR: no file is left.
sed "s|^|$work/root|" "$manifest" | xargs -d '\n' rm -f --
left=$(cd "$work/root" && find . -type f -o -type l)
[ -z "$left" ] || { echo "left after the uninstall: $left"; exit 1; }
echo "uninstall test passed"
