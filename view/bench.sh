#!/usr/bin/env bash
# Time, peak memory and page size of orvane-view on a large converted print.
#
#   view/bench.sh [LAYERS] [RUNS]
#
# Builds in release mode, generates a print centred on the machine's centre
# (build/make_print centred LAYERS; 500 layers make about 210 MB converted,
# 1200 about 500 MB), converts it with build/orvane, previews it RUNS times
# (default 3) with its original and once without, and prints medians.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=${1:-500}
runs=${2:-3}
scripts/install-deps bc time
scripts/build > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/make_print centred "$layers" > "$work/print.gcode"
build/orvane "$work/print.gcode" > /dev/null
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {
  local times=() peaks=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -o "$work/measure" build/orvane-view "$@" > /dev/null 2>&1
    read -r t kb < "$work/measure"
    times+=("$t")
    peaks+=("$kb")
  done
  printf '%8.2f %10.1f %10.1f\n' "$(printf '%s\n' "${times[@]}" | median)" \
    "$(echo "$(printf '%s\n' "${peaks[@]}" | median) / 1024" | bc -l)" \
    "$(echo "$(stat -c %s "$work/page.html") / 1000000" | bc -l)"
}
printf 'converted print: %.1f MB, %d lines\n' "$(echo "$(stat -c %s "$work/print.gcode") / 1000000" | bc -l)" \
  "$(wc -l < "$work/print.gcode")"
printf '%-18s %8s %10s %10s\n' preview seconds "peak MB" "page MB"
printf '%-18s ' "with the original"
measure -o "$work/page.html" "$work/print.gcode"
printf '%-18s ' "without"
measure --no-original -o "$work/page.html" "$work/print.gcode"
