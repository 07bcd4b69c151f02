#!/usr/bin/env bash
# Soak run: nonstop pinging of 65,536 loopback hosts (127.1.0.0 to 127.1.255.255, Threads 128,
# Per 4, TimeOut 1000, "Test Nonstop") through the real window, offscreen, Release build, for
# N minutes, with a forward DNS walk over the list (after a click on Clear of the Output tab,
# whose pane keeps every walk's lines) and a trace to 127.0.0.1 in between. Runs in
# a network namespace of its own that holds only its loopback (datagram ICMP sockets allowed).
# Needs root. Not a test: it prints figures, the reader judges them.
#
#   sudo bench/soak.sh [minutes, default 60] [hosts, default 65536]
#
# Each minute: resident memory, the Pings counter and its rate, the live workers, the worst
# lateness of the one-second timer. At the end: memory growth from minute 2, when the first
# walk has filled the Output pane (% and kB per hour), and the median, lowest and highest
# visit rate after the first minute.
# Goal: memory flat (growth under 5 %) and a steady visit rate.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
minutes=${1:-60}
hosts=${2:-65536}

if [ "${1:-}" = --in-namespace ]; then
    namespace_icmp dgram
    exec env QT_QPA_PLATFORM=offscreen "$2" "$3" "$4"
fi

need_root soak.sh
release_build bench_soak
unshare --net -- nice -n 10 bash "$0" --in-namespace "$build/bench/bench_soak" "$minutes" "$hosts" \
    2> >(grep -v '^QStandardPaths\|^This plugin does not support' >&2)
