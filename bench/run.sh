#!/usr/bin/env bash
# Conversion speed and memory on two generated ~200 MB prints, and proof that
# the output has not changed by a byte.
#
#   bench/run.sh [RUNS] [--record]
#
# Builds in release mode, generates a print centred on the machine's centre
# (its angle passes 1,000,000 degrees several times) and the same print off
# centre (its angle never turns), converts each RUNS times (default 5) and
# prints medians: segment lines, ns per segment line, output MB/s, peak
# memory, and the ratio of the conversion's time to a cp of its output.
# Every output, and that of every file of ../shared/corpus, is compared with
# bench/reference.sha256 (date line left out); --record rewrites that file.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
record=${2:-}
scripts/install-deps bc time
scripts/build >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
# The output's hash without its date line (the third).
content_hash() { sed '3d' "$1" | sha256sum | cut -d' ' -f1; }

declare -A hashes
printf '%-8s %14s %10s %10s %10s %8s\n' print "segment lines" "ns/line" "MB/s" "peak MB" "vs cp"
for kind in centred offset; do
  build/make_print "$kind" 500 > "$work/$kind.input"
  times=() peaks=() copies=()
  for ((i = 0; i < runs; i++)); do
    cp "$work/$kind.input" "$work/$kind.gcode"
    sync
    start=$(now)
    /usr/bin/time -f '%M' -o "$work/rss" build/orvane "$work/$kind.gcode" > /dev/null
    end=$(now)
    times+=("$(echo "$end - $start" | bc -l)")
    peaks+=("$(cat "$work/rss")")
    rm -f "$work/copy"
    start=$(now)
    cp "$work/$kind.gcode" "$work/copy"
    end=$(now)
    copies+=("$(echo "$end - $start" | bc -l)")
  done
  t=$(printf '%s\n' "${times[@]}" | median)
  c=$(printf '%s\n' "${copies[@]}" | median)
  kb=$(printf '%s\n' "${peaks[@]}" | median)
  bytes=$(stat -c %s "$work/$kind.gcode")
  segments=$(grep -c -E '^G[01] X-?[0-9]+\.[0-9]{10} Y' "$work/$kind.gcode" || true)
  printf '%-8s %14d %10.1f %10.1f %10.1f %8.2f\n' "$kind" "$segments" \
    "$(echo "$t * 1000000000 / $segments" | bc -l)" "$(echo "$bytes / 1000000 / $t" | bc -l)" \
    "$(echo "$kb / 1024" | bc -l)" "$(echo "$t / $c" | bc -l)"
  hashes[$kind]=$(content_hash "$work/$kind.gcode")
done

if [ -d ../shared/corpus ]; then
  for f in ../shared/corpus/*.gcode; do
    name=$(basename "$f")
    cp "$f" "$work/$name"
    build/orvane "$work/$name" > /dev/null
    hashes[$name]=$(content_hash "$work/$name")
  done
fi

if [ "$record" = --record ]; then
  for k in "${!hashes[@]}"; do echo "${hashes[$k]}  $k"; done | sort -k2 > bench/reference.sha256
  echo "recorded bench/reference.sha256"
  exit 0
fi
differ=0
while read -r hash name; do
  [ -n "${hashes[$name]:-}" ] || continue
  if [ "${hashes[$name]}" != "$hash" ]; then echo "output changed: $name"; differ=1; fi
done < bench/reference.sha256
[ $differ = 0 ] && echo "output identical to the reference for all ${#hashes[@]} files"
exit $differ
