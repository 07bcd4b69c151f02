#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with CTest; then the whole
# suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests whose
# threads meet under ThreadSanitizer (the builds and their options are the presets of
# CMakePresets.json). Exits non-zero on any failure, memory fault, undefined behaviour, leak or
# data race. Tests of the network lab need root; set VEXMAR_REQUIRE_NETLAB=1 to make their
# skip a failure (CI does). Each step prints how long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

step() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

suite() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
}

step "test suite" suite test

# Every test, the window's offscreen and the network lab's included: the lab's names are
# derived from the build tree, so this tree's lab never meets the plain one's. A finding
# ends the test that made it with an error (halt_on_error, and UBSan does not recover). The
# build is optimised at -O1, as the sanitizers advise: it finds the same faults and compiles in
# half the time of -O2. This build and the plain one carry line tables only (-g1): a report
# still names each frame's file and line, and a build takes a quarter less time than with full
# debug information (the ThreadSanitizer's keeps it, as its suppressions name inlined frames).
step "AddressSanitizer and UndefinedBehaviorSanitizer" suite asan

# The engine alone: Qt is not built with the sanitizer, and its widgets' locks (futexes it
# takes itself) are invisible to it, so GUI tests would show only races Qt's own locks rule
# out. The tests are those labelled "threads", each run up to three times to see more of the
# threads' interleavings.
step "ThreadSanitizer" suite tsan

# The readers of untrusted input under libFuzzer, each over its corpus for a bounded time.
step "fuzz targets" "$top/scripts/fuzz.sh"
