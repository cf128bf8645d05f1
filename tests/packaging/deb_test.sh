#!/usr/bin/env bash
# Builds the Debian package and checks its contents and fields, and that the
# package step leaves the install's own manifest alone.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# cpack has been seen to stop without a word in its dependency step
# (dpkg-shlibdeps) on a loaded machine, its buffered output lost: up to three
# tries before the test fails.
package() { cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; }
manifest=$build/install_manifest.txt
before=$(cat "$manifest" 2>/dev/null || true)
tries=1
until package; do
  cat "$work/cpack.log"
  [ $tries -lt 3 ] || exit 1
  echo "cpack failed; trying again"
  rm -rf "$work/_CPack_Packages"
  tries=$((tries + 1))
done
deb=$(ls "$work"/orvane_*.deb)
[ "$(cat "$manifest" 2>/dev/null || true)" = "$before" ] ||
  { echo "the package step changed $manifest"; exit 1; }
[ "$(basename "$deb")" = "orvane_${version}_$(dpkg --print-architecture).deb" ]
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > "$work/files"
printf '%s\n' ./usr/bin/orvane ./usr/share/man/man1/orvane.1.gz \
  ./usr/bin/orvane-view ./usr/share/man/man1/orvane-view.1.gz \
  ./usr/share/doc/orvane/copyright ./usr/share/doc/orvane/changelog.gz \
  ./usr/share/cura/resources/scripts/OrvaneConvert.py | sort > "$work/expected"
diff -u "$work/expected" "$work/files"
# Debian's own checks, where lintian is installed (ORVANE_WITH_TESTS=1
# scripts/install-deps installs it): not one error or warning.
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$deb" > "$work/lintian" 2>&1 || { cat "$work/lintian"; exit 1; }
  if grep -E '^[EW]: ' "$work/lintian"; then exit 1; fi
  echo "lintian: clean"
else
  echo "lintian is not installed: the package was not checked by it"
fi
[ "$(dpkg-deb -f "$deb" Package)" = orvane ]
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
# Read whole first: grep -q stops reading at its match, which under
# pipefail would fail the writer of a long field.
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ]
description=$(dpkg-deb -f "$deb" Description)
for part in radius orvane-view Cura; do
  [[ $description == *"$part"* ]] || { echo "Description lacks $part: $description"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  echo "$depends" | grep -q "$lib" || { echo "Depends lacks $lib: $depends"; exit 1; }
done
echo "deb test passed: $depends"
