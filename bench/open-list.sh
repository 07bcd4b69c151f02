#!/usr/bin/env bash
# Open of a 65,536-host list on the real window, offscreen, Release build: from the click on
# the toolbar button to the drawn rows, 7 runs, wall clock and processor time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF \
    -DVEXMAR_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_open_list
QT_QPA_PLATFORM=offscreen "$build/bench/bench_open_list"
