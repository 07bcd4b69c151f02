#!/usr/bin/env bash
# The watched route's benchmark, on the Release build; needs root (the route is a chain of
# network namespaces of its own: a client, nine routers and the destination, ten hops, in
# 198.19.0.0/16, with nothing linked to the namespace the script starts in).
#
#   sudo bench/route.sh [seconds, default 60]
#
# Over the same route, one round a second for the seconds: "vexmar-cli trace --cycles SECONDS
# --interval 1" beside Debian's "mtr -n --report --report-cycles SECONDS -i 1", their processor
# time and peak memory (goal: vexmar-cli's processor time no more than mtr's); then the window
# watching the route with the Trace tab's Repeat for the seconds (bench_route): how long a click
# waited for it meanwhile (goal under 100 ms), its processor time and peak memory. The machine's
# load average at the start and at the end, since the machine may be shared.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
. "$top/bench/lib.sh"

hops=10
prefix=vxbench-route-$$
ns() { echo "$prefix-$1"; }

need_root route.sh
need_packages python3 bc mtr-tiny
release_build vexmar-cli bench_route

parts=$(mktemp -d)
cleanup() {
    local n
    for n in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$prefix-" || true); do
        ip netns del "$n" 2>/dev/null || true
    done
    rm -rf "/etc/netns/$prefix-"*
    if [ -d /etc/netns ]; then rmdir --ignore-fail-on-non-empty /etc/netns; fi
    rm -rf "$parts"
}
trap cleanup EXIT

# Node 0 is the client, nodes 1 to 9 the routers, node 10 the destination; link k joins node
# k-1 (198.19.k.1) and node k (198.19.k.2), so router k answers from 198.19.k.2 at hop k.
for k in $(seq 0 "$hops"); do
    ip netns add "$(ns "$k")"
    ip -n "$(ns "$k")" link set lo up
    # The lab's own answers are never held back by the kernel's ICMP budget.
    ip netns exec "$(ns "$k")" sysctl -qw net.ipv4.icmp_ratelimit=0 net.ipv4.ip_forward=1 \
        net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0
done
ip netns exec "$(ns 0)" sysctl -qw net.ipv4.ping_group_range="0 2147483647"
for k in $(seq 1 "$hops"); do
    ip -n "$(ns $((k - 1)))" link add "link$k" type veth peer name "link$k" netns "$(ns "$k")"
    ip -n "$(ns $((k - 1)))" addr add "198.19.$k.1/24" dev "link$k"
    ip -n "$(ns "$k")" addr add "198.19.$k.2/24" dev "link$k"
    ip -n "$(ns $((k - 1)))" link set "link$k" up
    ip -n "$(ns "$k")" link set "link$k" up
done
for k in $(seq 0 "$hops"); do
    # Back towards the client, and on to the links beyond the next node.
    [ "$k" -gt 0 ] && ip -n "$(ns "$k")" route add 198.19.0.0/16 via "198.19.$k.1"
    for m in $(seq $((k + 2)) "$hops"); do
        ip -n "$(ns "$k")" route add "198.19.$m.0/24" via "198.19.$((k + 1)).2"
    done
done
destination=198.19.$hops.2
# The client's resolver asks nobody: the names of the hops are looked up and not found, at once.
mkdir -p "/etc/netns/$(ns 0)"
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$(ns 0)/resolv.conf"
printf '127.0.0.1 localhost\n' >"/etc/netns/$(ns 0)/hosts"
for _ in $(seq 50); do
    ip -n "$(ns 0)" route get "$destination" >/dev/null 2>&1 && break
    sleep 0.1
done

# measure CMD...: cpu_s, peak_rss_kb and status of one run of CMD in the client (stdout to
# the parts folder, for a look afterwards).
measure() {
    python3 - "$parts/out.$1" "${@:2}" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[1], "w") as out:
    done = subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
use = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"wall_s={time.monotonic() - start:.1f} cpu_s={use.ru_utime + use.ru_stime:.3f} "
      f"peak_rss_kb={use.ru_maxrss} status={done.returncode}")
PY
}
value() { sed -nE "s/.*(^| )$2=([0-9.]+).*/\2/p" <<<"$1" | head -1; }
client=(ip netns exec "$(ns 0)")

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "== a route of $hops hops to $destination, $seconds rounds a second apart"
ours=$(measure cli "${client[@]}" "$build/bin/vexmar-cli" trace --cycles "$seconds" --interval 1 \
    --format csv "$destination")
echo "vexmar-cli trace --cycles $seconds: $ours"
theirs=$(measure mtr "${client[@]}" mtr -n --report --report-cycles "$seconds" -i 1 "$destination")
echo "mtr --report --report-cycles $seconds: $theirs"
window=$("${client[@]}" env QT_QPA_PLATFORM=offscreen "$build/bench/bench_route" "$destination" \
    "$seconds" 1000 2> >(grep -v "$quiet" >&2) | tee >(cat >&2) | grep '^summary:')
echo "== machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at end"

# Both saw the whole route, or the figures compare nothing.
ours_hops=$(($(wc -l <"$parts/out.cli") - 1))
theirs_hops=$(grep -cE '^ *[0-9]+\.\|--' "$parts/out.mtr" || true)

echo
echo "== summary"
info "hops vexmar-cli reported" "$ours_hops" ""
info "hops mtr reported" "$theirs_hops" ""
info "vexmar-cli trace: processor time" "$(value "$ours" cpu_s)" s
info "vexmar-cli trace: peak RSS" "$(megabytes "$(value "$ours" peak_rss_kb)")" MB
info "mtr --report: processor time" "$(value "$theirs" cpu_s)" s
info "mtr --report: peak RSS" "$(megabytes "$(value "$theirs" peak_rss_kb)")" MB
row "ratio vexmar-cli / mtr: processor time" \
    "$(ratio "$(value "$ours" cpu_s)" "$(value "$theirs" cpu_s)")" x "<=" 1.0
info "window watching the route: rounds" "$(value "$window" rounds)" ""
info "window watching the route: processor time" "$(value "$window" cpu_s)" s
info "window watching the route: peak RSS" "$(megabytes "$(value "$window" peak_rss_kb)")" MB
row "window watching the route: worst click wait" "$(value "$window" click_ms)" ms "<" 100
