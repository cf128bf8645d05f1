#!/usr/bin/env bash
# The turntable's speed limit on Klipper's planner: every corpus file
# converted with --exact --accel 3000, and with --max-turn-rate W too, both
# run on the converted printer with its limits raised (so that the time the
# second takes longer is the lowered feeds' alone, not the planner's own
# caps in mixed units). The tool's console line tells that cost beforehand
# by planning the segments as Klipper's lookahead does: where it is above a
# second, it must lie within WITHIN of what Klipper's own lookahead code
# (lookahead_time.py) plans for the two files. Klipper's whole run takes
# less: in batch mode it now and then stops the head to let its step
# generation catch up, more often on the faster file, which a printer fed in
# time does not; the told figure must lie between its and its times 1 + OVER.
# Where the limit lowered feeds, the angle stepper's step times (the run's
# MCU commands, decoded) must never turn it faster than W, within 2 % over
# 50 steps. Skipped (77) as print_time_test.sh.
#
#   turn_rate_test.sh ORVANE SHARED WORK W OVER WITHIN
set -uo pipefail
orvane=$1 shared=$2 work=$3 rate=$4 over=$5 within=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$here/raised_printer.sh"
export orvane klipper work rate here
run_one() {
  local source=$1 name
  name=$(basename "$source" .gcode)
  for kind in free limited; do
    cp "$source" "$work/$name-$kind.gcode" && chmod u+w "$work/$name-$kind.gcode"
  done
  "$orvane" --exact --accel 3000 "$work/$name-free.gcode" > /dev/null || { echo "$name conversion failed"; return; }
  "$orvane" --exact --accel 3000 --max-turn-rate "$rate" "$work/$name-limited.gcode" > "$work/$name.console" ||
    { echo "$name conversion failed"; return; }
  local free limited told
  free=$("$klipper/run" "$work/raised.cfg" "$work/$name-free.gcode" "$work/$name.free")
  limited=$("$klipper/run" "$work/raised.cfg" "$work/$name-limited.gcode" "$work/$name.limited")
  told=$(grep -o 'takes [0-9.]* s longer' "$work/$name.console" | awk '{print $2}')
  local fast slow
  fast=$(/usr/bin/python3 "$here/lookahead_time.py" "$klipper/klippy" "$work/$name-free.gcode" 50000) &&
    slow=$(/usr/bin/python3 "$here/lookahead_time.py" "$klipper/klippy" "$work/$name-limited.gcode" 50000) ||
    { echo "$name lookahead failed"; return; }
  local fastest=0
  if [ -n "$told" ]; then
    /usr/bin/python3 "$klipper/klippy/parsedump.py" "$klipper/klipper.dict" "$work/$name.limited.serial" \
      > "$work/$name.limited.dump" &&
      fastest=$(/usr/bin/python3 "$here/angle_rate.py" "$work/raised.cfg" "$klipper/klipper.dict" \
                  "$work/$name.limited.dump" 50) || { echo "$name step decode failed"; return; }
    rm -f "$work/$name.limited.dump"
  fi
  echo "$name ${free#print_time } ${limited#print_time } ${told:-0} $(echo "$slow - $fast" | bc) $fastest"
}
export -f run_one
ls "$shared"/corpus/*.gcode | xargs -P "${ORVANE_KLIPPER_JOBS:-6}" -I{} bash -c 'run_one "$@"' _ {} | sort > "$work/times"
status=0
while read -r name free limited told planned fastest; do
  if ! [[ $free =~ ^[0-9.]+$ && $limited =~ ^[0-9.]+$ && $planned =~ ^-?[0-9.]+$ && $fastest =~ ^[0-9.]+$ ]]; then
    echo "$name: $free $limited"; status=1; continue
  fi
  extra=$(echo "$limited - $free" | bc)
  printf '%-48s Klipper %9.1f s longer (its lookahead %9.1f s), the tool said %9.1f s' "$name" "$extra" "$planned" "$told"
  [ "$fastest" = 0 ] && echo || printf '; the bed turned at most %.1f degrees/s\n' "$fastest"
  [ "$(echo "$fastest <= 1.02 * $rate" | bc -l)" = 1 ] || { echo "  the bed turned faster than $rate degrees/s"; status=1; }
  if [ "$(echo "$extra > 1 || $told > 1 || $planned > 1" | bc)" = 1 ]; then
    [ "$(echo "$told >= 0.99 * $extra && $told <= (1 + $over) * $extra" | bc -l)" = 1 ] ||
      { echo "  not within Klipper's and $over more"; status=1; }
    [ "$(echo "$told >= (1 - $within) * $planned && $told <= (1 + $within) * $planned" | bc -l)" = 1 ] ||
      { echo "  not within $within of Klipper's lookahead"; status=1; }
  fi
done < "$work/times"
exit $status
