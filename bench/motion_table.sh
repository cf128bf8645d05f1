#!/usr/bin/env bash
# The README's table of both modes on every corpus file (bench/motion_table.cc).
#
#   bench/motion_table.sh [CORPUS]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-../shared/corpus}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON >/dev/null
cmake --build build -j6 --target motion_table >/dev/null
build/motion_table "$corpus"/*.gcode
