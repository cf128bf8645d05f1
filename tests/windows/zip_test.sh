#!/usr/bin/env bash
# The Windows zip holds both programs, the README, the licence, the Windows
# note and the Cura script, and
# the programs need no DLL beyond the system's own.
#   zip_test.sh BUILD_DIR
set -euo pipefail
build=$1
cd "$build"
rm -f orvane-*-win64.zip
cpack -G ZIP >/dev/null
zip=$(ls orvane-*-win64.zip)
listing=$(cmake -E tar tf "$zip" | sed "s,^[^/]*/,,")
for name in orvane.exe orvane-view.exe README.md LICENSE WINDOWS.txt OrvaneConvert.py doc/windows.md; do
  grep -qx "$name" <<<"$listing" || { echo "$zip lacks $name:"; echo "$listing"; exit 1; }
done
# Only DLLs that come with every Windows.
for program in orvane.exe orvane-view.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  extra=$(grep -vxE 'kernel32\.dll|msvcrt\.dll|shell32\.dll|user32\.dll|advapi32\.dll|ws2_32\.dll|api-ms-win-.*\.dll' <<<"$dlls" || true)
  [ -z "$extra" ] || { echo "$program needs $extra"; exit 1; }
done
echo "$zip: $(wc -l <<<"$listing") files; DLLs: $(x86_64-w64-mingw32-objdump -p orvane.exe | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
