#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
cmake --build "$build"
program="$build/bin/vexmar"

# Sending ICMP needs either unprivileged ICMP sockets or the raw-socket capability.
if [ "$(id -u)" -eq 0 ]; then
    setcap cap_net_raw+ep "$program"
    setcap cap_net_raw+ep "$build/bin/vexmar-cli"
    echo "Gave $program and vexmar-cli the cap_net_raw capability, so they can ping without running as root."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: Vexmar is a desktop program and needs one." >&2
    echo "Start it on a virtual display with:  xvfb-run -a $top/scripts/run.sh" >&2
    exit 1
fi
exec "$program"
