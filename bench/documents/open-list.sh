#!/usr/bin/env bash
# Builds the Release tree and measures Open of a 65,536-host list on the real window, off screen.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_open_list -j2
QT_QPA_PLATFORM=offscreen "$build/bench/documents/bench_open_list"
