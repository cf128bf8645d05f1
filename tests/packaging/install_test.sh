#!/usr/bin/env bash
# Installs into a temporary prefix through DESTDIR, checks that exactly the
# two programs and their man pages land there, converts a real file with the
# installed binary and previews it with the installed orvane-view.
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/orvane > /dev/null
(cd "$work/root" && find . -type f -o -type l | sort) > "$work/files"
printf '%s\n' ./opt/orvane/bin/orvane ./opt/orvane/share/man/man1/orvane.1 \
  ./opt/orvane/bin/orvane-view ./opt/orvane/share/man/man1/orvane-view.1 | sort > "$work/expected"
diff -u "$work/expected" "$work/files"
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
