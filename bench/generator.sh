#!/usr/bin/env bash
# The IP Generator on the real window, offscreen, Release build: Generate of 65,536 addresses
# and ">> Input  " of its lines, each timed (median of 3 runs) with the window's worst
# unresponsive stretch. Usage: bench/generator.sh [runs] [last third octet, 255 = 65,536].
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF \
    -DVEXMAR_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_generator
QT_QPA_PLATFORM=offscreen "$build/bench/bench_generator" "${1:-3}" "${2:-255}"
