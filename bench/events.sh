#!/usr/bin/env bash
# Host changes at full size, on the Release program, the window offscreen: nonstop passes over
# 65,536 loopback hosts with the watching of host states off and on (runs alternate, medians
# compared: the goal is no more than 5 % slower), then every host refused in one pass (the goal:
# one notification, the window never waiting over 100 ms for a click). Needs root: each run has
# a network namespace of its own that holds only its loopback, with datagram ICMP sockets
# allowed, and the refusal is an nftables rule in it. The notifications go to a service of the
# bench's own on a private session bus (dbus-daemon).
#
#   sudo bench/events.sh [runs, default 3] [hosts, default 65536]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
runs=${1:-3}
hosts=${2:-65536}

if [ "${1:-}" = --in-namespace ]; then
    shift
    namespace_icmp dgram
    QT_QPA_PLATFORM=offscreen "$@" 2> >(grep -v "$quiet" >&2)
    exit 0
fi

need_root events.sh

release_build bench_events
bin="$build/bench/bench_events"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "== $hosts hosts nonstop, Threads 128, Per 1, TimeOut 1000, $runs runs each way"
for run in $(seq "$runs"); do
    for mode in off on; do
        unshare --net -- bash "$0" --in-namespace "$bin" "$mode" "$hosts" 128 3 | tee -a "$out"
    done
done
echo "== load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
off=$(grep -o 'events=off median_pass_s=[0-9.]*' "$out" | cut -d= -f3 | median)
on=$(grep -o 'events=on median_pass_s=[0-9.]*' "$out" | cut -d= -f3 | median)
told=$(grep -o 'down_notifications=[0-9]*' "$out" | cut -d= -f2 | sort -n | tail -1)
click=$(grep -o 'down_click_ms=[0-9]*' "$out" | cut -d= -f2 | sort -n | tail -1)
printf '%-44s %10s %10s\n' "measure" "figure" "goal"
printf '%-44s %10s %10s\n' "pass, events off (median s)" "$off" ""
printf '%-44s %10s %10s\n' "pass, events on (median s)" "$on" ""
printf '%-44s %9s%% %9s%%\n' "events on against off" \
    "$(awk -v a="$on" -v b="$off" 'BEGIN { printf "%+.1f", (a / b - 1) * 100 }')" "<= +5"
printf '%-44s %10s %10s\n' "every host down: notifications (most)" "$told" "1"
printf '%-44s %10s %10s\n' "every host down: click wait (worst ms)" "$click" "<= 100"
