#!/usr/bin/env bash
# IPv6 beside IPv4, on the Release program, the window offscreen: "1 x Ping" over 65,536 hosts
# (Threads 128, Per 4, TimeOut 1000) once over 127.1.0.0 upwards and once over
# 2001:db8:ffff::0 to 2001:db8:ffff::ffff, runs interleaved, with the echo layer alone beside
# each. Needs root: each kind of socket runs in a network namespace of its own that holds only
# its loopback, on which the /112 of documentation addresses is made local (every address of
# it answers, as 127.0.0.0/8 does for IPv4), with datagram ICMP sockets allowed (dgram) or
# refused, so that raw sockets are used (raw).
# Goal: the IPv6 pass no more than 20 % slower than the IPv4 pass.
#
#   sudo bench/ipv6.sh [runs, default 5] [hosts, default 65536]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
hosts=${2:-65536}
. "$top/bench/lib.sh"

if [ "${1:-}" = --in-namespace ]; then
    kind=$2 bin=$3 parts=$4 runs=$5 hosts=$6
    namespace_icmp "$kind"
    ip -6 route add local 2001:db8:ffff::/112 dev lo
    echo "== $kind ICMP sockets, $hosts hosts, $runs runs each, families interleaved"
    for run in $(seq "$runs"); do
        for family in ipv4 ipv6; do
            VEXMAR_BENCH_FAMILY=$family QT_QPA_PLATFORM=offscreen \
                "$bin/bench_pingpass" "$hosts" 128 4 1000 1 2> >(grep -v "$quiet" >&2) |
                sed "s/^/$family: /" | tee -a "$parts/program.$kind.$family"
            VEXMAR_BENCH_FAMILY=$family "$bin/bench_echo_layer" "$hosts" 128 4 1000 1 |
                sed "s/^/$family: /" | tee -a "$parts/echo.$kind.$family"
        done
    done
    exit 0
fi

need_root ipv6.sh
release_build bench_pingpass bench_echo_layer
bin="$build/bench"

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
for kind in dgram raw; do
    unshare --net -- bash "$0" --in-namespace "$kind" "$bin" "$parts" "$runs" "$hosts"
done
echo "== machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at end"

# seconds FILE NAME: the median of NAME= over the summary lines of FILE.
seconds() { grep -oE "summary:.* $2=[0-9.]+" "$1" | sed -nE "s/.* $2=([0-9.]+).*/\1/p" | median; }

echo
echo "== summary (medians of $runs runs)"
printf '%-56s %10s %-4s %s %-8s %s\n' measure value unit "" goal verdict
for kind in dgram raw; do
    for family in ipv4 ipv6; do
        info "$kind $family: 1 x Ping pass over $hosts hosts" \
            "$(seconds "$parts/program.$kind.$family" median_pass_s)" s
        info "$kind $family: echo layer alone" "$(seconds "$parts/echo.$kind.$family" median_s)" s
    done
    row "$kind: ratio IPv6 pass / IPv4 pass" \
        "$(ratio "$(seconds "$parts/program.$kind.ipv6" median_pass_s)" \
            "$(seconds "$parts/program.$kind.ipv4" median_pass_s)")" x "<=" 1.2
    info "$kind: ratio IPv6 echo layer / IPv4 echo layer" \
        "$(ratio "$(seconds "$parts/echo.$kind.ipv6" median_s)" \
            "$(seconds "$parts/echo.$kind.ipv4" median_s)")" x
done
