#!/usr/bin/env bash
# The history at full size, on the Release program, the window offscreen: 65,536 loopback
# hosts pinged nonstop with the history kept for some minutes, then not kept for as long (at
# most 3 minutes), each in a network namespace of its own that holds only its loopback, with
# datagram ICMP sockets allowed. Goals: passes with the history at most 10 % slower than
# without, the 1 s timer and a click never late by 100 ms or more, peak RSS below 250 MB, the
# file within its limit. Needs root (the namespaces).
#
#   sudo bench/history.sh [minutes, default 10] [hosts, default 65536]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
minutes=${1:-10}
hosts=${2:-65536}

if [ "${1:-}" = --in-namespace ]; then
    shift
    namespace_icmp dgram
    QT_QPA_PLATFORM=offscreen "$@" 2> >(grep -v "$quiet" >&2)
    exit 0
fi

need_root history.sh

release_build bench_history
bin="$build/bench/bench_history"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

off_minutes=$((minutes < 3 ? minutes : 3))
echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "== $hosts hosts nonstop, Threads 128, Per 1, TimeOut 1000: history on $minutes min, off $off_minutes min"
unshare --net -- bash "$0" --in-namespace "$bin" on "$hosts" "$minutes" 128 | tee -a "$out"
unshare --net -- bash "$0" --in-namespace "$bin" off "$hosts" "$off_minutes" 128 | tee -a "$out"
echo "== load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"

# field MODE NAME: a figure of the summary line of the run with the history MODE.
field() { grep -o "summary: history=$1 .*" "$out" | grep -o " $2=[0-9.]*" | cut -d= -f2 || true; }
on=$(field on median_pass_s)
off=$(field off median_pass_s)
slower=$([ -n "$on" ] && [ -n "$off" ] && printf '%.1f' "$(echo "($on / $off - 1) * 100" | bc -l)" || true)
late=$(printf '%s\n' "$(field on timer_late_ms)" "$(field off timer_late_ms)" | sort -n | tail -1)
click=$(printf '%s\n' "$(field on click_ms)" "$(field off click_ms)" | sort -n | tail -1)
file=$(field on file_bytes)
peak_file=$(field on peak_file_bytes)
limit=$(field on limit_bytes)
echo
info "Pass, history off (median)" "$off" s
info "Pass, history on (median)" "$on" s
row "History on against off" "$slower" % "<=" 10
row "1 s timer, worst lateness" "$late" ms "<" 100
row "Click wait, worst" "$click" ms "<" 100
row "Visits dropped for a full queue, history on" "$(field on dropped)" "" "<=" 0
row "Peak RSS, history on" "$(megabytes "$(field on peak_rss_kb)")" MB "<" 250
# mb BYTES: in megabytes, to a tenth, so that a file a little over its limit does not read as on it.
mb() { [ -n "$1" ] && echo "scale=1; $1 / 1048576" | bc || true; }
info "History file (with its log) at the end" "$(mb "$file")" MB
row "History file (with its log), largest seen each second" "$(mb "$peak_file")" MB "<=" "$(mb "$limit")"
