#!/usr/bin/env bash
# orvane-view's exit statuses and answers, as a shell or a script sees them:
# --version as orvane's, 2 for a usage error, 1 for a file never converted.
#   command_line_test.sh ORVANE_VIEW
set -uo pipefail
view=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {  # expect STATUS DESCRIPTION COMMAND...
  local want=$1 what=$2
  shift 2
  "$@" > "$work/out" 2> "$work/err"
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what: exit $got, not $want"; cat "$work/out" "$work/err"; failed=1
  fi
}
expect 0 "--version" "$view" --version
grep -qx 'orvane-view [0-9][0-9.a-z]*' "$work/out" || { echo "FAILED: --version prints $(cat "$work/out")"; failed=1; }
expect 0 "--help" "$view" --help
grep -q '^usage: orvane-view' "$work/out" || { echo "FAILED: --help prints the usage"; failed=1; }
expect 2 "an unknown option" "$view" --frobnicate part.gcode
grep -q '^orvane-view: unknown option --frobnicate$' "$work/err" || { echo "FAILED: the reason on standard error"; failed=1; }
expect 2 "no file" "$view"
expect 2 "two files" "$view" a.gcode b.gcode
printf 'G1 X10 Y10 E1\n' > "$work/raw.gcode"
expect 1 "a file never converted" "$view" "$work/raw.gcode"
grep -q "does not start with the converter's header" "$work/err" || { echo "FAILED: the reason names the header"; failed=1; }
[ ! -e "$work/raw.html" ] || { echo "FAILED: no page for a file never converted"; failed=1; }
expect 0 "--not-converted" "$view" --not-converted "$work/raw.gcode"
[ -e "$work/raw.html" ] || { echo "FAILED: --not-converted writes the page"; failed=1; }
[ "$failed" = 0 ] && echo "command line test passed"
exit "$failed"
