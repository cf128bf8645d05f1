#!/usr/bin/env bash
# The man page renders without a single warning.
set -euo pipefail
warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES NOTES; do
  grep -q "^\.SH \"\?$section" "$1" || { echo "missing section $section"; exit 1; }
done
echo "man page test passed"
