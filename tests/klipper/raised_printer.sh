# Sourced by the firmware tests with $shared and $work set: skips (77)
# without Klipper, the corpus or Klipper's Python modules; writes
# $work/raised.cfg, the converted printer with its limits raised so that
# nothing is capped (the times are then the planner's acceleration and
# corners alone); and makes the first run, which copies Klipper and builds
# its C helper, alone, before the parallel ones.
klipper=$shared/klipper
if [ ! -x "$klipper/run" ] || [ ! -d "$shared/corpus" ]; then
  echo "no Klipper or corpus under $shared: skipped"; exit 77
fi
if ! /usr/bin/python3 -c 'import cffi, serial, greenlet, jinja2, markupsafe' 2>/dev/null; then
  echo "Klipper's Python modules are not installed: skipped"; exit 77
fi
rm -rf "$work" && mkdir -p "$work"
sed -e 's/^max_velocity: .*/max_velocity: 50000/' -e 's/^max_accel: .*/max_accel: 1000000/' \
    -e '/^\[stepper_x\]/,/^\[/s/^position_max: .*/position_max: 700/' \
    "$klipper/cfg/converted.cfg" > "$work/raised.cfg"
grep -q '^max_accel: 1000000' "$work/raised.cfg" && grep -q '^position_max: 700' "$work/raised.cfg" ||
  { echo "could not raise the limits of $klipper/cfg/converted.cfg"; exit 1; }
printf 'G1 X1 F600\n' > "$work/warm-in.gcode"
"$klipper/run" "$work/raised.cfg" "$work/warm-in.gcode" "$work/warm" > "$work/warm.time" ||
  { cat "$work/warm.time"; exit 1; }
