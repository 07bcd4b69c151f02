#!/usr/bin/env bash
# Builds the fuzz targets with Clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz and runs each one over its seed corpus in fuzz/corpus for a bounded time.
# Exits non-zero on any finding (crash, failed check, sanitizer report, leak, timeout, memory
# limit); the input that caused it is left in build/fuzz/findings. VEXMAR_FUZZ_SECONDS sets
# the time per target (30 by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build="$top/build/fuzz"
seconds=${VEXMAR_FUZZ_SECONDS:-30}
targets=(list_text ini_file settings mask_text icmp_packet icmp6_message)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVEXMAR_FUZZ=ON -DVEXMAR_GUI=OFF -DVEXMAR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vexmar_fuzzers

findings="$build/findings"
mkdir -p "$findings"
for target in "${targets[@]}"; do
    # New inputs go to a scratch folder, so the corpus in the tree stays as it was committed.
    scratch="$build/corpus/$target"
    mkdir -p "$scratch"
    echo "Fuzzing $target for ${seconds}s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$scratch" "$top/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
        tail -n 40 "$build/$target.log" >&2
        echo "fuzz_$target found a fault; its input is in $findings" >&2
        exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" || true
done
