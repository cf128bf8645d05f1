#!/usr/bin/env bash
# Runs every corpus file through Klipper's planner (batch mode, no printer)
# as sliced, on its Cartesian printer, and as converted with OPTIONs, on the
# converted printer with its limits raised so that nothing is capped, and
# prints each file's print times and their ratio. Fails when a ratio lies
# outside LOW..HIGH or a run fails; skipped (77) without Klipper or its
# Python modules.
#
#   print_time_test.sh ORVANE SHARED WORK LOW HIGH [OPTION]...
set -uo pipefail
orvane=$1 shared=$2 work=$3 low=$4 high=$5
shift 5
. "$(dirname "$0")/raised_printer.sh"
export orvane klipper work
run_one() {
  local source=$1 name
  shift
  name=$(basename "$source" .gcode)
  cp "$source" "$work/$name.gcode" && chmod u+w "$work/$name.gcode"
  "$orvane" "$@" "$work/$name.gcode" > "$work/$name.console" 2>&1 || { echo "$name conversion failed"; return; }
  local cartesian converted
  cartesian=$("$klipper/run" "$klipper/cfg/cartesian.cfg" "$source" "$work/$name.cartesian")
  converted=$("$klipper/run" "$work/raised.cfg" "$work/$name.gcode" "$work/$name.converted")
  echo "$name ${cartesian#print_time } ${converted#print_time }"
}
export -f run_one
ls "$shared"/corpus/*.gcode | xargs -P "${ORVANE_KLIPPER_JOBS:-6}" -I{} bash -c 'run_one "$@"' _ {} "$@" \
  | sort > "$work/times"
status=0
count=0
while read -r name cartesian converted; do
  count=$((count + 1))
  if ! [[ $cartesian =~ ^[0-9.]+$ && $converted =~ ^[0-9.]+$ ]]; then
    echo "$name: $cartesian $converted"; status=1; continue
  fi
  ratio=$(echo "scale=4; $converted / $cartesian" | bc)
  verdict=$(echo "$ratio >= $low && $ratio <= $high" | bc)
  printf '%-48s %10.1f s %10.1f s  %s\n' "$name" "$cartesian" "$converted" "$ratio"
  [ "$verdict" = 1 ] || { echo "  outside $low..$high"; status=1; }
done < "$work/times"
[ "$count" = "$(ls "$shared"/corpus/*.gcode | wc -l)" ] || { echo "only $count files ran"; status=1; }
exit $status
