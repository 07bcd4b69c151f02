#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and times a forward walk over 65,536 dotted
# entries: once on the engine alone, once through the DNS button of the real main window.
# No lookup leaves the program: dotted names are answered by the resolver itself.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_dnswalk
QT_QPA_PLATFORM=offscreen "$build/bench/bench_dnswalk" "$@"
