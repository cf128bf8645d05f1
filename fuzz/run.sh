#!/usr/bin/env bash
# Builds the conversion fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for SECONDS (default 60).
#
#   fuzz/run.sh [SECONDS] [JOBS]
#
# Seeds: the test fixtures, the example, fuzz/regressions, fuzz/seeds and the first 4 KB of every file of
# ../shared/corpus. New inputs it finds go to build-fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
ORVANE_WITH_FUZZER=1 scripts/install-deps
out=build-fuzz
mkdir -p "$out/seeds" "$out/corpus"
sources=(words/words.cc converter/number_text.cc converter/angle_unwrap.cc converter/line_reader.cc
         converter/centre_compensation.cc converter/refusal.cc converter/segment_writer.cc converter/move_kind.cc
         converter/move_words.cc converter/arc.cc converter/exact_path.cc converter/move_converter.cc
         converter/conversion_pass.cc
         converter/converted_header.cc)
# The physical checks the fuzzer holds every output to.
checks=(machine/gcode_line.cc machine/firmware.cc machine/arc.cc machine/kinematics.cc machine/path_distance.cc
        machine/motion_time.cc tests/physical/converter_reading.cc tests/physical/cartesian_reading.cc
        tests/physical/polar_reading.cc tests/physical/conversion_check.cc)
# The version as CMakeLists.txt gives it, for the header line.
version=$(sed -n 's/^set(ORVANE_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
clang++-14 -std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I. \
  -DORVANE_VERSION_TEXT="\"$version\"" \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/conversion_fuzzer.cc "${sources[@]}" "${checks[@]}" -o "$out/conversion_fuzzer"
# Inputs that once broke the fuzzer's checks stay in the seeds.
cp tests/fixtures/*.gcode examples/*.gcode fuzz/regressions/* fuzz/seeds/* "$out/seeds/"
if [ -d ../shared/corpus ]; then
  for f in ../shared/corpus/*.gcode; do head -c 4096 "$f" > "$out/seeds/$(basename "$f")"; done
fi
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
cd "$out"  # crash reproducers and job logs land here
./conversion_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "${parallel[@]}" corpus seeds
