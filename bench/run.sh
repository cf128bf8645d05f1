#!/usr/bin/env bash
# Conversion speed and memory on two generated ~200 MB prints, set against
# the floor (only the work no conversion can avoid, bench/segment_floor.cc)
# in the same rounds, and proof that the output has not changed by a byte.
#
#   bench/run.sh [RUNS] [--record]
#
# Builds in release mode, generates a print centred on the machine's centre
# (its angle passes 1,000,000 degrees several times) and the same print off
# centre (its angle never turns). Each of RUNS rounds (default 5) converts
# each print once and runs the floor on it right after, so that both see the
# same load on the machine. Prints medians: segment lines, the tool's and the
# floor's ns per segment line and the ratio of the two (the median of each
# round's ratio); the whole job's floor (the conversion's floor plus the
# input copied in the kernel and synced, bench/copy_floor.cc) per segment
# line and the tool's ratio to it; the milliseconds a sync of an output of
# that size takes (the tool syncs the file before it says it completed);
# output MB/s, peak memory, and the conversion's time over a cp of its
# output; then the centred print's time over the off-centre one's.
# Each round converts each print with --exact too: its segment lines, time
# over the default mode's (each round's ratio), output size over the
# default's, and peak memory.
# Then the whole job against the bytes it must move, in rounds of their own:
# each round runs the tool at each number of jobs (1, 2, 4 and 8, where the
# tool has --jobs; 1 job otherwise) and, right after each, a cp of its output
# with a sync of the copy, and prints the medians of both and of each round's
# ratio.
# Every output, and that of every file of ../shared/corpus, is compared with
# bench/reference.sha256 (date line left out); --record rewrites that file.
# ORVANE_BENCH_TOOL names another build of the tool to time against the same
# floors (an older one, say).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
record=${2:-}
scripts/install-deps bc time
# A release build of its own, so that a build with the tests in build/ is
# left as it is.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
tool=${ORVANE_BENCH_TOOL:-build-bench/orvane}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
# The output's hash without its date line (the third).
content_hash() { sed '3d' "$1" | sha256sum | cut -d' ' -f1; }

declare -A hashes line_ns exact_row
if "$tool" --help 2>&1 | grep -q -- --jobs; then job_counts=(1 2 4 8); else job_counts=(1); fi
job_rows=()
floor_wrong=0
printf '%-8s %14s %10s %10s %8s %10s %8s %8s %8s %8s %8s\n' print "segment lines" "ns/line" "floor ns" \
  "ratio" "job floor" "job ratio" "sync ms" "MB/s" "peak MB" "vs cp"
for kind in centred offset; do
  build-bench/make_print "$kind" 500 > "$work/$kind.input"
  times=() peaks=() copies=() floors=() ratios=() jobfloors=() jobratios=() syncs=() exact_ratios=() exact_peaks=()
  for ((i = 0; i < runs; i++)); do
    cp "$work/$kind.input" "$work/$kind.gcode"
    sync
    start=$(now)
    /usr/bin/time -f '%M' -o "$work/rss" "$tool" "$work/$kind.gcode" > /dev/null
    end=$(now)
    t=$(echo "$end - $start" | bc -l)
    times+=("$t")
    peaks+=("$(cat "$work/rss")")
    rm -f "$work/floor"
    read -r floor_segments floor_ns < <(build-bench/segment_floor "$work/$kind.input" "$work/floor") ||
      { echo "bench/segment_floor failed on the $kind print"; exit 1; }
    floors+=("$floor_ns")
    ratios+=("$(echo "$t * 1000000000 / $floor_ns" | bc -l)")
    rm -f "$work/copy"
    read -r copy_ns < <(build-bench/copy_floor "$work/$kind.input" "$work/copy") ||
      { echo "bench/copy_floor failed on the $kind print"; exit 1; }
    jobfloors+=("$(echo "$floor_ns + $copy_ns" | bc -l)")
    jobratios+=("$(echo "$t * 1000000000 / ($floor_ns + $copy_ns)" | bc -l)")
    start=$(now)
    sync "$work/floor"
    end=$(now)
    syncs+=("$(echo "($end - $start) * 1000" | bc -l)")
    rm -f "$work/copy"
    start=$(now)
    cp "$work/$kind.gcode" "$work/copy"
    end=$(now)
    copies+=("$(echo "$end - $start" | bc -l)")
    cp "$work/$kind.input" "$work/$kind.exact.gcode"
    sync
    start=$(now)
    /usr/bin/time -f '%M' -o "$work/rss" "$tool" --exact "$work/$kind.exact.gcode" > /dev/null
    end=$(now)
    exact_ratios+=("$(echo "($end - $start) / $t" | bc -l)")
    exact_peaks+=("$(cat "$work/rss")")
  done
  t=$(printf '%s\n' "${times[@]}" | median)
  c=$(printf '%s\n' "${copies[@]}" | median)
  kb=$(printf '%s\n' "${peaks[@]}" | median)
  f=$(printf '%s\n' "${floors[@]}" | median)
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  jf=$(printf '%s\n' "${jobfloors[@]}" | median)
  jratio=$(printf '%s\n' "${jobratios[@]}" | median)
  syncms=$(printf '%s\n' "${syncs[@]}" | median)
  bytes=$(stat -c %s "$work/$kind.gcode")
  segments=$(grep -c -E '^G[01] X-?[0-9]+\.[0-9]{10} Y' "$work/$kind.gcode" || true)
  line_ns[$kind]=$(echo "$t * 1000000000 / $segments" | bc -l)
  printf '%-8s %14d %10.1f %10.1f %8.2f %10.1f %8.2f %8.0f %8.1f %8.1f %8.2f\n' "$kind" "$segments" \
    "${line_ns[$kind]}" "$(echo "$f / $floor_segments" | bc -l)" "$ratio" \
    "$(echo "$jf / $floor_segments" | bc -l)" "$jratio" "$syncms" \
    "$(echo "$bytes / 1000000 / $t" | bc -l)" "$(echo "$kb / 1024" | bc -l)" "$(echo "$t / $c" | bc -l)"
  if [ "$floor_segments" != "$segments" ]; then
    echo "the floor cut $kind into $floor_segments segments, the tool into $segments"
    floor_wrong=1
  fi
  # Off centre no angle turns and no override is written: there the floor's
  # lines must be the tool's segment lines, byte for byte.
  if [ "$kind" = offset ] && ! grep -E '^G[01] X' "$work/$kind.gcode" | cmp -s - "$work/floor"; then
    echo "the floor's lines differ from the tool's segment lines on the $kind print"
    floor_wrong=1
  fi
  hashes[$kind]=$(content_hash "$work/$kind.gcode")
  exact_row[$kind]=$(printf '%-8s %14d %12.2f %12.2f %8.1f' "$kind" \
    "$(grep -c -E '^G[01] X' "$work/$kind.exact.gcode" || true)" \
    "$(printf '%s\n' "${exact_ratios[@]}" | median)" \
    "$(echo "$(stat -c %s "$work/$kind.exact.gcode") / $bytes" | bc -l)" \
    "$(echo "$(printf '%s\n' "${exact_peaks[@]}" | median) / 1024" | bc -l)")
  rm -f "$work/$kind.exact.gcode"
  rm -f "$work/floor" "$work/copy"
  declare -A job_times=() copy_times=() copy_ratios=()
  for ((i = 0; i < runs; i++)); do
    for jobs in "${job_counts[@]}"; do
      jobs_option=()
      [ "${#job_counts[@]}" -gt 1 ] && jobs_option=(--jobs "$jobs")
      cp "$work/$kind.input" "$work/$kind.gcode"
      sync
      start=$(now)
      "$tool" "${jobs_option[@]}" "$work/$kind.gcode" > /dev/null
      end=$(now)
      t=$(echo "$end - $start" | bc -l)
      rm -f "$work/copy"
      sync
      start=$(now)
      cp "$work/$kind.gcode" "$work/copy"
      sync "$work/copy"
      end=$(now)
      c=$(echo "$end - $start" | bc -l)
      job_times[$jobs]+="$t "
      copy_times[$jobs]+="$c "
      copy_ratios[$jobs]+="$(echo "$t / $c" | bc -l) "
      if [ "$jobs" != 1 ] && [ "$(content_hash "$work/$kind.gcode")" != "${hashes[$kind]}" ]; then
        echo "the $kind print's output at --jobs $jobs differs from the single job's"
        floor_wrong=1
      fi
    done
  done
  for jobs in "${job_counts[@]}"; do
    job_rows+=("$(printf '%-8s %5d %10.3f %12.3f %8.2f' "$kind" "$jobs" \
      "$(printf '%s\n' ${job_times[$jobs]} | median)" "$(printf '%s\n' ${copy_times[$jobs]} | median)" \
      "$(printf '%s\n' ${copy_ratios[$jobs]} | median)")")
  done
  unset job_times copy_times copy_ratios
  rm -f "$work/copy" "$work/$kind.input"
done
printf 'centred / off centre: %.2f\n' "$(echo "${line_ns[centred]} / ${line_ns[offset]}" | bc -l)"
printf '\n%-8s %14s %12s %12s %8s\n' "--exact" "segment lines" "time vs def" "size vs def" "peak MB"
for kind in centred offset; do echo "${exact_row[$kind]}"; done
printf '\n%-8s %5s %10s %12s %8s   (%s cores, load %s)\n' "whole job" jobs "job s" "cp+sync s" \
  "vs cp+sync" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${job_rows[@]}"

if [ -d ../shared/corpus ]; then
  for f in ../shared/corpus/*.gcode; do
    name=$(basename "$f")
    cp "$f" "$work/$name"
    "$tool" "$work/$name" > /dev/null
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
[ $differ = 0 ] && [ $floor_wrong = 0 ]
