#!/usr/bin/env bash
# vexmar-cli's benchmark, on the Release build; needs root (the pings run in network
# namespaces of their own that hold only their loopback, once with datagram ICMP sockets
# allowed and once without, so raw sockets).
#
#   sudo bench/cli.sh [runs, default 3] [hosts, default 65536] [seconds, default 60]
#
# One pass: "vexmar-cli ping --once" over 127.1.0.0 upwards (Threads 128, Per 4, TimeOut 1000,
# its rows as CSV to /dev/null), from the start of the process to its exit (as soon as every
# host was visited and every worker has ended), beside the window's "1 x Ping"
# (bench_pingpass: from the click to the end of the last worker) and the echo layer alone
# (bench_echo_layer: the socket limit), runs interleaved. Goal: vexmar-cli within 1.2 times the
# echo layer.
# Serving metrics: 1,000 and 10,000 loopback hosts for <seconds> with --per 5 --wait 5 (five
# requests a visit, a pass every five seconds: about one request per host and second, the
# rate measured from its own counters), /metrics fetched every 5 s in gzip as Prometheus asks
# for it; its processor seconds and peak memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
hosts=${2:-65536}
seconds=${3:-60}
. "$top/bench/lib.sh"

# measure once CMD...          : wall_s, cpu_s, peak_rss_kb of one run of CMD (stdout discarded)
# measure serve SECONDS CMD... : CMD serves metrics; cpu_s, peak_rss_kb and requests per host
#                                and second after SECONDS, then SIGTERM
measure() {
    python3 - "$@" <<'PY'
import gzip, re, resource, signal, subprocess, sys, time, urllib.request
mode = sys.argv[1]
if mode == "once":
    start = time.monotonic()
    done = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"wall_s={wall:.3f} cpu_s={use.ru_utime + use.ru_stime:.2f} "
          f"peak_rss_kb={use.ru_maxrss} status={done.returncode}")
    sys.exit(0)
seconds = float(sys.argv[2])
program = subprocess.Popen(sys.argv[3:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True)
url = re.search(r"http://\S+", program.stderr.readline()).group(0)
start = time.monotonic()
requests = hosts = 0
while time.monotonic() - start < seconds:
    time.sleep(min(5, max(0.1, seconds - (time.monotonic() - start))))
    # As Prometheus asks for it.
    asked = urllib.request.Request(url, headers={"Accept-Encoding": "gzip"})
    page = gzip.decompress(urllib.request.urlopen(asked, timeout=10).read()).decode()
    requests = sum(int(v) for v in re.findall(r"^vexmar_host_requests_total\{.*\} (\d+)$", page, re.M))
    hosts = int(re.search(r"^vexmar_hosts (\d+)$", page, re.M).group(1))
elapsed = time.monotonic() - start
program.send_signal(signal.SIGTERM)
program.wait()
use = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"cpu_s={use.ru_utime + use.ru_stime:.2f} peak_rss_kb={use.ru_maxrss} "
      f"per_host_s={requests / hosts / elapsed:.2f} status={program.returncode}")
PY
}

value() { sed -nE "s/.*[ :]?$2=([0-9.]+).*/\1/p" <<<"$1" | head -1; }

if [ "${1:-}" = --in-namespace ]; then
    kind=$2 build=$3 parts=$4 runs=$5 hosts=$6 seconds=$7
    cli=$build/bin/vexmar-cli bench=$build/bench
    namespace_icmp "$kind"
    echo "== $kind ICMP sockets, $hosts hosts, $runs runs each"
    for run in $(seq "$runs"); do
        line=$(measure once "$cli" ping --once --threads 128 --per 4 --timeout 1000 \
            --format csv "$parts/hosts.IP")
        echo "vexmar-cli run $run: $line" | tee -a "$parts/cli.$kind"
        QT_QPA_PLATFORM=offscreen "$bench/bench_pingpass" "$hosts" 128 4 1000 1 2> >(grep -v "$quiet" >&2) |
            tee -a "$parts/program.$kind"
        "$bench/bench_echo_layer" "$hosts" 128 4 1000 1 | tee -a "$parts/echo.$kind"
    done
    for count in 1000 10000; do
        line=$(measure serve "$seconds" "$cli" ping --quiet --per 5 --wait 5 \
            --threads 128 --timeout 1000 --metrics-listen 0 "$parts/hosts$count.IP")
        echo "serving $count hosts for $seconds s: $line" | tee -a "$parts/serve.$kind"
    done
    exit 0
fi

need_root cli.sh
command -v python3 >/dev/null || "$top/scripts/install-deps.sh"
release_build vexmar-cli bench_pingpass bench_echo_layer

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
list() { seq 0 $(($1 - 1)) | awk '{ printf "127.1.%d.%d\r\n", int($1 / 256), $1 % 256 }'; }
list "$hosts" >"$parts/hosts.IP"
list 1000 >"$parts/hosts1000.IP"
list 10000 >"$parts/hosts10000.IP"

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
for kind in dgram raw; do
    unshare --net -- bash "$0" --in-namespace "$kind" "$build" "$parts" "$runs" "$hosts" "$seconds"
done
echo "== machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at end"


echo
echo "== summary (medians of $runs runs)"
for kind in dgram raw; do
    cli=$(grep -oE 'wall_s=[0-9.]+' "$parts/cli.$kind" | cut -d= -f2 | median)
    cli_cpu=$(grep -oE 'cpu_s=[0-9.]+' "$parts/cli.$kind" | cut -d= -f2 | median)
    cli_rss=$(grep -oE 'peak_rss_kb=[0-9]+' "$parts/cli.$kind" | cut -d= -f2 | median)
    window=$(grep -oE 'median_pass_s=[0-9.]+' "$parts/program.$kind" | cut -d= -f2 | median)
    echo_layer=$(grep -oE 'median_s=[0-9.]+' "$parts/echo.$kind" | cut -d= -f2 | median)
    info "$kind: vexmar-cli ping --once over $hosts hosts" "$cli" s
    info "$kind:   its processor time" "$cli_cpu" s
    info "$kind:   its peak RSS" "$(megabytes "$cli_rss")" MB
    info "$kind: the window's 1 x Ping pass" "$window" s
    info "$kind: echo layer alone (socket limit)" "$echo_layer" s
    row "$kind: ratio vexmar-cli / echo layer" "$(ratio "$cli" "$echo_layer")" x "<=" 1.2
    while read -r count; do
        line=$(grep "serving $count hosts" "$parts/serve.$kind" || true)
        info "$kind: serving $count hosts ${seconds} s: processor" "$(value "$line" cpu_s)" s
        info "$kind:   peak RSS" "$(megabytes "$(value "$line" peak_rss_kb)")" MB
        info "$kind:   requests per host and second" "$(value "$line" per_host_s)" ""
    done <<<$'1000\n10000'
done
