#!/usr/bin/env bash
# Builds the Debian package and checks its contents and fields.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# cpack's dependency step (dpkg-shlibdeps) has been seen to stop without a
# word on a loaded machine, about once in twenty: one more try, then fail.
package() { cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; }
package || { cat "$work/cpack.log"; echo "cpack failed; trying once more"; package; } ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/orvane_*.deb)
[ "$(basename "$deb")" = "orvane_${version}_$(dpkg --print-architecture).deb" ]
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > "$work/files"
printf '%s\n' ./usr/bin/orvane ./usr/share/man/man1/orvane.1 \
  ./usr/bin/orvane-view ./usr/share/man/man1/orvane-view.1 | sort > "$work/expected"
diff -u "$work/expected" "$work/files"
[ "$(dpkg-deb -f "$deb" Package)" = orvane ]
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
dpkg-deb -f "$deb" Maintainer | grep -q .
dpkg-deb -f "$deb" Description | grep -q "radius"
dpkg-deb -f "$deb" Description | grep -q "orvane-view"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  echo "$depends" | grep -q "$lib" || { echo "Depends lacks $lib: $depends"; exit 1; }
done
echo "deb test passed: $depends"
