#!/usr/bin/env bash
# The man page renders without a single warning, and its title line names
# the version the build gives (the second argument).
set -euo pipefail
grep "^\.TH " "$1" | grep -qF " \"orvane $2\" " || { echo "the title line does not name orvane $2"; exit 1; }
warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES NOTES; do
  grep -q "^\.SH \"\?$section" "$1" || { echo "missing section $section"; exit 1; }
done
echo "man page test passed"
