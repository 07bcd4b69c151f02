#!/usr/bin/env bash
# One "1 x Ping" pass over 65,536 loopback hosts (127.1.0.0 to 127.1.255.255) with Threads 128,
# Per 4, TimeOut 1000, driven through the real main window (offscreen), against fping over
# the same list. Runs in network namespaces of its own that hold only their loopback: once
# with datagram ICMP sockets allowed and once without (raw sockets). Needs root.
#
#   sudo bench/ping-pass.sh [hosts]
#
# Prints, for each socket kind: the median wall time of 3 passes (from the click to the end
# of the last worker) and of 3 fping runs, their ratio, the program's peak RSS, and the worst
# lateness of the window's one-second timer and of a 10 ms timer during the passes (how long
# the window did not respond).
#
# fping needs one sequence number per request in flight and has 65,535, so the list goes to
# it in 8 parts of 8,192 hosts, one part after the other, each with -c 4 -q -i 0 -p 10: its
# fastest settings without loss here (parts run side by side lose replies, and -p 1 loses
# some, on 2 cores). As root fping always uses a raw socket.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
hosts=${1:-65536}
runs=3

if [ "${1:-}" = --in-namespace ]; then
    kind=$2 bench=$3 parts=$4 hosts=$5
    ip link set lo up
    if [ "$kind" = dgram ]; then
        sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    else
        sysctl -qw net.ipv4.ping_group_range="1 0"
    fi
    echo "== $kind ICMP sockets, $hosts hosts"
    QT_QPA_PLATFORM=offscreen "$bench" "$hosts" 128 4 1000 "$runs" 2>/dev/null | tee "$parts/program.out"
    summary=$(grep '^summary:' "$parts/program.out")
    program_s=$(sed -E 's/.*median_pass_s=([0-9.]+).*/\1/' <<<"$summary")

    fping_times=()
    for run in $(seq "$runs"); do
        start=$(date +%s.%N)
        rm -f "$parts"/out.*
        for part in "$parts"/part.[0-9]; do
            fping -c 4 -q -i 0 -p 10 -f "$part" 2>"$parts/out.${part##*.}" || true
        done
        end=$(date +%s.%N)
        answered=$(cat "$parts"/out.* | grep -c '/0%,' || true)
        seconds=$(echo "$end - $start" | bc)
        printf 'fping run %d: %.3f s, %d of %d hosts without loss\n' "$run" "$seconds" "$answered" "$hosts"
        fping_times+=("$seconds")
    done
    fping_s=$(printf '%s\n' "${fping_times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    printf 'RESULT %s: program %.3f s, fping %.3f s, ratio program/fping %.2f; %s\n' "$kind" \
        "$program_s" "$fping_s" "$(echo "$program_s / $fping_s" | bc -l)" \
        "$(sed 's/^summary: //' <<<"$summary")"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "ping-pass.sh needs root: it builds network namespaces of its own." >&2
    exit 1
fi
command -v fping >/dev/null || "$top/scripts/install-deps.sh"

build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target vexmar_bench_pingpass
bench="$build/bench/vexmar_bench_pingpass"

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
seq 0 $((hosts - 1)) | awk '{ printf "127.1.%d.%d\n", int($1 / 256), $1 % 256 }' |
    split -l 8192 -d -a 1 - "$parts/part."

for kind in dgram raw; do
    unshare --net -- bash "$0" --in-namespace "$kind" "$bench" "$parts" "$hosts"
done
