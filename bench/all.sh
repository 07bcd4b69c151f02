#!/usr/bin/env bash
# All benchmarks in one go, on the Release program, the window offscreen and driven through its
# controls; each measure several times, medians printed side by side with their goals. Needs
# root: the ping passes run in network namespaces of their own that hold only their loopback,
# once with datagram ICMP sockets allowed and once without (raw sockets).
#
#   sudo bench/all.sh [runs, default 3] [hosts, default 65536]
#
# Ping pass: "1 x Ping" of the real window over 127.1.0.0 upwards (Threads 128, Per 4, TimeOut
# 1000), from the click to the end of the last worker; beside it, over the same hosts with the
# same threads and requests, the program's echo layer alone (no window) and the bare probe
# (bench_probe: no Qt, no program, nothing read beyond a reply's type, id and sequence), which
# is what the machine can do with one thread per request in flight; and fping over the same
# hosts and requests, as its users tune it for a large list (8 parts in parallel, -i 0 -p 10,
# checked to have lost nothing).
# Window commands over 65,536 entries: Open of a list until drawn, Generate, ">> Input  " of
# the generator's lines, a forward DNS walk over dotted entries, ">> Input  " of the Ping view.
# The history's graph of a day (86,400 visits of each of two hosts): from a selection to the
# graph drawn, the first host and each switch after it.
# Beside every run a click is posted to the window every 20 ms; the longest wait for its
# answer is the click figure. The figures are medians unless named worst; the machine may be
# shared with other work, which the processor times beside the wall times help to tell apart.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
hosts=${2:-65536}
. "$top/bench/lib.sh"

if [ "${1:-}" = --in-namespace ]; then
    kind=$2 bin=$3 parts=$4 runs=$5 hosts=$6
    namespace_icmp "$kind"
    echo "== $kind ICMP sockets, $hosts hosts, $runs runs each"
    QT_QPA_PLATFORM=offscreen "$bin/bench_pingpass" "$hosts" 128 4 1000 "$runs" 2> >(grep -v "$quiet" >&2) |
        tee "$parts/program.$kind"
    "$bin/bench_echo_layer" "$hosts" 128 4 1000 "$runs" | tee "$parts/echo.$kind"
    "$bin/bench_probe" "$kind" "$hosts" 128 4 1000 "$runs" | tee "$parts/probe.$kind"
    for run in $(seq "$runs"); do
        echo "fping run $run: $(fping_pass "$parts/hosts.IP" 8)" | tee -a "$parts/fping.$kind"
    done
    exit 0
fi

need_root all.sh
need_packages fping bc
release_build vexmar bench_window bench_pingpass bench_echo_layer bench_probe bench_history_graph
bin="$build/bench"

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
loopback_list "$hosts" >"$parts/hosts.IP"

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
for kind in dgram raw; do
    unshare --net -- bash "$0" --in-namespace "$kind" "$bin" "$parts" "$runs" "$hosts"
done
echo "== window commands over 65,536 entries, $runs runs each"
QT_QPA_PLATFORM=offscreen "$bin/bench_window" "$runs" 2> >(grep -v "$quiet" >&2) | tee "$parts/window"
echo "== the history's graph of a day, $runs runs"
QT_QPA_PLATFORM=offscreen "$bin/bench_history_graph" "$runs" 2> >(grep -v "$quiet" >&2) | tee "$parts/history"
echo "== machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at end"

# field FILE [KEY] NAME: the value of NAME= on the summary line of FILE (that names KEY).
field() {
    local file=$1 key=$2 name=$3
    grep '^summary:' "$file" | grep -- "$key" | sed -nE "s/.*[ :]$name=([0-9.]+).*/\1/p" | head -1
}

echo
echo "== summary (medians of $runs runs; clicks: the worst wait in all runs)"
printf '%-56s %10s %-4s %s %-8s %s\n' measure value unit "" goal verdict
# Goals of the ratios to the probe, by kind of socket: program / probe, echo layer / probe
# (the datagram echo layer has no goal of its own).
declare -A program_goal=([dgram]=1.3 [raw]=1.5) echo_goal=([raw]=1.3)
for kind in dgram raw; do
    program=$(field "$parts/program.$kind" median_pass median_pass_s)
    echo_layer=$(field "$parts/echo.$kind" median median_s)
    probe=$(field "$parts/probe.$kind" median median_s)
    rss=$(field "$parts/program.$kind" peak peak_rss_kb)
    fping=$(grep -oE 'wall_s=[0-9.]+' "$parts/fping.$kind" | cut -d= -f2 | median)
    info "$kind: 1 x Ping pass over $hosts hosts" "$program" s
    info "$kind: echo layer alone, 128 threads" "$echo_layer" s
    info "$kind: bare probe, 128 threads (the limit)" "$probe" s
    info "$kind: fping, 8 parts, -i 0 -p 10" "$fping" s
    row "$kind:   requests fping lost (all runs)" "$(grep -oE 'lost=[0-9]+' "$parts/fping.$kind" |
        cut -d= -f2 | paste -sd+ | bc)" "" "<=" 0
    info "$kind: ratio program / fping" "$(ratio "$program" "$fping")" x
    row "$kind: ratio program / probe" "$(ratio "$program" "$probe")" x "<=" "${program_goal[$kind]}"
    if [ -n "${echo_goal[$kind]:-}" ]; then
        row "$kind: ratio echo layer / probe" "$(ratio "$echo_layer" "$probe")" x "<=" "${echo_goal[$kind]}"
    else
        info "$kind: ratio echo layer / probe" "$(ratio "$echo_layer" "$probe")" x
    fi
    row "$kind: ratio program / echo layer" "$(ratio "$program" "$echo_layer")" x "<=" 3.0
    row "$kind: worst lateness of the 1 s timer" "$(field "$parts/program.$kind" tick tick_late_ms)" ms "<" 100
    row "$kind: worst click wait during the passes" "$(field "$parts/program.$kind" click click_ms)" ms "<" 100
    row "$kind: peak RSS" "$([ -n "$rss" ] && echo "$rss / 1024" | bc)" MB "<" 100
done
while IFS='|' read -r key name goal; do
    row "$name" "$(field "$parts/window" " $key " median_s)" s "<" "$goal"
    row "  worst click wait during it" "$(field "$parts/window" " $key " click_ms)" ms "<" 100
done <<'TABLE'
open|Open and show 65,536 lines|0.5
generate|Generate 65,536 addresses|10
gen_to_input|>> Input of 65,536 generator lines|10
dns_walk|Forward DNS walk over 65,536 dotted entries|5
list_to_input|>> Input of the Ping view (IPListToInput)|10
TABLE
row "History graph of a day: first host drawn" "$(field "$parts/history" history_graph first_ms)" ms "<" 100
row "History graph of a day: switching hosts" "$(field "$parts/history" history_graph switch_ms)" ms "<" 100
