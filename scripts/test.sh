#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with CTest; then builds the
# tests of the worker threads, the ping run control and the hand-over once more under
# ThreadSanitizer and runs them. Exits non-zero on any failure or data race. Tests of the
# network lab need root; set VEXMAR_REQUIRE_NETLAB=1 to make their skip a failure (CI does).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$(nproc)")

# The engine alone (no widgets: Qt's GUI libraries are not built for the sanitizer), and only
# the binaries whose threads meet: the workers, the run control and the hand-over.
tsan="$top/build/tsan"
tsan_tests=(tests/ping/test_ping_engine tests/common/test_common tests/common/test_handover_close)
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMAR_SANITIZE=thread \
    -DVEXMAR_GUI=OFF >/dev/null
cmake --build "$tsan" --target "${tsan_tests[@]##*/}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp"
for test in "${tsan_tests[@]}"; do
    echo "ThreadSanitizer: $test"
    # Repeated, so that more of the threads' interleavings are seen.
    QT_QPA_PLATFORM=offscreen "$tsan/$test" --gtest_repeat=3 --gtest_brief=1
done
"$top/scripts/fuzz.sh"
