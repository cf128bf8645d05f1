#!/usr/bin/env bash
# Builds the conversion fuzzer and the disk fuzzer with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs them for SECONDS
# (default 60): two thirds of it the conversion, a third the disk.
#
#   fuzz/run.sh [SECONDS] [JOBS]
#
# ORVANE_FUZZ_SEED=N makes the run repeatable: libFuzzer's seed N, and
# SECONDS × 30 runs of the conversion fuzzer and × 20 of the disk fuzzer in
# place of a time limit, so that the same inputs are tried on any machine
# (the test suite's minute); without it each run explores anew.
#
# Conversion seeds: the test fixtures, the example, fuzz/regressions, fuzz/seeds and the first 4 KB of
# every file of ../shared/corpus; disk seeds: fuzz/disk_seeds. New inputs they find go to
# build-fuzz/corpus and build-fuzz/disk_corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
ORVANE_WITH_FUZZER=1 scripts/install-deps
out=build-fuzz
mkdir -p "$out/seeds" "$out/corpus" "$out/disk_corpus"
# The libraries' sources as CMakeLists.txt lists them, so that a file added
# there needs no line here: the conversion (numbers, words, format,
# converter, the POSIX platform it is built on), the physical checks the
# fuzzer holds every output to, and the run around the conversion.
cmake -S . -B "$out/sources" >/dev/null
lists="$out/sources/fuzz_sources"
mapfile -t sources < "$lists/conversion.txt"
mapfile -t checks < "$lists/checks.txt"
mapfile -t disk < "$lists/disk.txt"
# The version as CMakeLists.txt gives it, for the header line.
version=$(sed -n 's/^set(ORVANE_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
flags=(-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I. -DORVANE_VERSION_TEXT="\"$version\""
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
clang++-14 "${flags[@]}" fuzz/conversion_fuzzer.cc "${sources[@]}" "${checks[@]}" -o "$out/conversion_fuzzer"
# The run around the conversion, over a disk that disturbs chosen calls.
clang++-14 "${flags[@]}" fuzz/disk_fuzzer.cc "${sources[@]}" "${disk[@]}" -o "$out/disk_fuzzer"
# Inputs that once broke the fuzzer's checks stay in the seeds.
cp tests/fixtures/*.gcode examples/*.gcode fuzz/regressions/* fuzz/seeds/* "$out/seeds/"
if [ -d ../shared/corpus ]; then
  for f in ../shared/corpus/*.gcode; do head -c 4096 "$f" > "$out/seeds/$(basename "$f")"; done
fi
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
conversion_length=(-max_total_time="$((seconds - seconds / 3))")
disk_length=(-max_total_time="$((seconds / 3))")
if [ -n "${ORVANE_FUZZ_SEED:-}" ]; then
  conversion_length=(-seed="$ORVANE_FUZZ_SEED" -runs="$((seconds * 30))")
  disk_length=(-seed="$ORVANE_FUZZ_SEED" -runs="$((seconds * 20))")
fi
cd "$out"  # crash reproducers and job logs land here
# Both run whatever the first finds; each one's end is reported, and the
# script fails if either stopped on an input.
set +e
./conversion_fuzzer "${conversion_length[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "${parallel[@]}" corpus seeds
conversion=$?
./disk_fuzzer "${disk_length[@]}" -max_len=16 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "${parallel[@]}" disk_corpus ../fuzz/disk_seeds
disk=$?
set -e
report() { if [ "$2" -eq 0 ]; then echo "$1 fuzzer: no input broke its checks"; else echo "$1 fuzzer: stopped (status $2); its input is in $out"; fi; }
report conversion "$conversion"
report disk "$disk"
[ "$conversion" -eq 0 ] && [ "$disk" -eq 0 ]
