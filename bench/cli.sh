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
# (bench_pingpass: from the click to the end of the last worker), the echo layer alone
# (bench_echo_layer: the socket limit) and fping over the same hosts and requests (8 parts in
# parallel, -i 0 -p 10, checked to have lost nothing), runs interleaved. Goals: vexmar-cli within
# 1.2 times the echo layer, and at most 0.3 times fping.
# Serving metrics: 1,000 and 10,000 loopback hosts for <seconds> with --per 5 --wait 5 (five
# requests a visit, a pass every five seconds: about one request per host and second, the
# rate measured from its own counters), /metrics fetched every 5 s in gzip as Prometheus asks
# for it; its processor time per request sent, peak memory and the time until its first page.
# The 10,000 hosts once more with eight processor hogs beside them (stress-ng --cpu 8): goal at
# least 0.9 of the request rate without them. Beside it, with datagram sockets, Debian's
# smokeping-style prober over the same hosts (its 1 s interval: one request per host and
# second), given up to five minutes to serve its first page: goals per request at most 0.05
# times its processor time, and at most half its peak memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
hosts=${2:-65536}
seconds=${3:-60}
. "$top/bench/lib.sh"

# How long the prober may take to serve its first page.
prober_wait=${VEXMAR_BENCH_PROBER_WAIT:-300}
prober_port=19374

# measure once CMD...               : wall_s, cpu_s, peak_rss_kb of one run of CMD (stdout
#                                     discarded)
# measure serve SECONDS CMD...      : CMD serves metrics (its address on the first line of its
#                                     stderr) and ends by itself after its --passes; first_page_s,
#                                     cpu_s, peak_rss_kb, requests sent, requests per host and
#                                     second, processor time per request. The rate is that of
#                                     whole passes (--passes times --per requests a host over
#                                     the run's time): requests come a pass at a time, and a
#                                     counter read at a moment would count a part of one
# measure prober SECONDS URL CMD... : the same for the smokeping-style prober at URL, which may
#                                     take up to its own wait to serve a page at all
measure() {
    python3 - "$prober_wait" "$@" <<'PY'
import gzip, re, resource, signal, subprocess, sys, time, urllib.request
prober_wait = float(sys.argv[1])
mode = sys.argv[2]
if mode == "once":
    start = time.monotonic()
    done = subprocess.run(sys.argv[3:], stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"wall_s={wall:.3f} cpu_s={use.ru_utime + use.ru_stime:.2f} "
          f"peak_rss_kb={use.ru_maxrss} status={done.returncode}")
    sys.exit(0)

seconds = float(sys.argv[3])
if mode == "serve":
    counter, hosts_series = r"vexmar_host_requests_total\{.*\}", r"^vexmar_hosts\{[^}]*\} (\d+)$"
    command = sys.argv[4:]
else:
    counter, hosts_series = r"smokeping_requests_total\{.*\}", None
    url, command = sys.argv[4], sys.argv[5:]

def fetch(url):
    # As Prometheus asks for it.
    asked = urllib.request.Request(url, headers={"Accept-Encoding": "gzip"})
    answer = urllib.request.urlopen(asked, timeout=10)
    body = answer.read()
    if answer.headers.get("Content-Encoding") == "gzip":
        body = gzip.decompress(body)
    return body.decode()

start = time.monotonic()
program = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE if mode == "serve" else subprocess.DEVNULL,
                           text=True)
if mode == "serve":
    url = re.search(r"http://\S+", program.stderr.readline()).group(0)
page, first_page = None, None
while page is None and time.monotonic() - start < (seconds if mode == "serve" else prober_wait):
    try:
        page = fetch(url)
        first_page = time.monotonic() - start
    except OSError:
        time.sleep(0.1)
if page is not None:
    served = time.monotonic()
    # Every 5 s, as Prometheus scrapes; vexmar-cli until it ends, the prober for the seconds.
    while program.poll() is None if mode == "serve" else time.monotonic() - served < seconds:
        asked = time.monotonic()
        while program.poll() is None and time.monotonic() - asked < 5:
            time.sleep(0.1)
        try:
            last = fetch(url)
            page = last
        except OSError:
            pass  # it ended meanwhile
elapsed = time.monotonic() - start
if program.poll() is None:
    program.send_signal(signal.SIGTERM)
program.wait()
use = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = use.ru_utime + use.ru_stime
line = f"cpu_s={cpu:.2f} peak_rss_kb={use.ru_maxrss}"
if page is None:
    print(f"{line} first_page_s=none status={program.returncode}")
    sys.exit(0)
requests = sum(int(float(v)) for v in re.findall(r"^" + counter + r" (\S+)$", page, re.M))
hosts = (int(re.search(hosts_series, page, re.M).group(1)) if hosts_series
         else len(re.findall(r"^" + counter + " ", page, re.M)))
if mode == "serve":
    option = lambda name: int(command[command.index(name) + 1])
    requests = option("--passes") * option("--per") * hosts
print(f"{line} first_page_s={first_page:.2f} requests={requests} "
      f"per_host_s={requests / hosts / elapsed:.2f} cpu_us_per_request={cpu / requests * 1e6:.1f} "
      f"status={program.returncode}")
PY
}

value() { sed -nE "s/.*[ :]?$2=([0-9.]+|none).*/\1/p" <<<"$1" | head -1; }

# serve COUNT LABEL: vexmar-cli serving COUNT hosts for about the benchmark's seconds: as many
# passes as fit in them (a pass and its wait take some 6.5 s).
serve() {
    local line
    line=$(measure serve "$seconds" "$cli" ping --quiet --per 5 --wait 5 --threads 128 \
        --timeout 1000 --passes $((seconds * 2 / 13 > 2 ? seconds * 2 / 13 : 2)) \
        --metrics-listen 0 "$parts/hosts$1.IP")
    echo "serving $1 hosts$2 for $seconds s: $line" | tee -a "$parts/serve.$kind"
}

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
        echo "fping run $run: $(fping_pass "$parts/hosts.IP" 8)" | tee -a "$parts/fping.$kind"
    done
    serve 1000 ""
    serve 10000 ""
    # Eight hogs on two cores: each of them, and each thread of the program, gets its share.
    stress-ng --cpu 8 --timeout $((seconds + 30))s --quiet &
    hogs=$!
    sleep 2
    serve 10000 " beside 8 hogs"
    kill "$hogs"
    wait "$hogs" || true
    if [ "$kind" = dgram ]; then
        for count in 1000 10000; do
            # Its own settings file with the hosts alone (the package's pings localhost too).
            { echo 'targets:'; echo '- hosts:'; tr -d '\r' <"$parts/hosts$count.IP" |
                sed 's/^/  - /'; echo '  interval: 1s'; } >"$parts/prober$count.yml"
            line=$(measure prober "$seconds" "http://127.0.0.1:$prober_port/metrics" \
                prometheus-smokeping-prober --config.file="$parts/prober$count.yml" \
                --web.listen-address="127.0.0.1:$prober_port")
            echo "prober over $count hosts: $line" | tee -a "$parts/prober.$kind"
        done
    fi
    exit 0
fi

need_root cli.sh
need_packages python3 bc fping stress-ng prometheus-smokeping-prober
release_build vexmar-cli bench_pingpass bench_echo_layer

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
loopback_list "$hosts" >"$parts/hosts.IP"
loopback_list 1000 >"$parts/hosts1000.IP"
loopback_list 10000 >"$parts/hosts10000.IP"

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
    fping=$(grep -oE 'wall_s=[0-9.]+' "$parts/fping.$kind" | cut -d= -f2 | median)
    info "$kind: vexmar-cli ping --once over $hosts hosts" "$cli" s
    info "$kind:   its processor time" "$cli_cpu" s
    info "$kind:   its peak RSS" "$(megabytes "$cli_rss")" MB
    info "$kind: the window's 1 x Ping pass" "$window" s
    info "$kind: echo layer alone (socket limit)" "$echo_layer" s
    info "$kind: fping, 8 parts, -i 0 -p 10" "$fping" s
    row "$kind:   requests fping lost (all runs)" "$(grep -oE 'lost=[0-9]+' "$parts/fping.$kind" |
        cut -d= -f2 | paste -sd+ | bc)" "" "<=" 0
    row "$kind: ratio vexmar-cli / echo layer" "$(ratio "$cli" "$echo_layer")" x "<=" 1.2
    row "$kind: ratio vexmar-cli / fping" "$(ratio "$cli" "$fping")" x "<=" 0.3
    while IFS='|' read -r count label; do
        line=$(grep "serving $count hosts$label for" "$parts/serve.$kind" || true)
        info "$kind: serving $count hosts$label ${seconds} s: processor" "$(value "$line" cpu_s)" s
        info "$kind:   peak RSS" "$(megabytes "$(value "$line" peak_rss_kb)")" MB
        info "$kind:   time to the first page" "$(value "$line" first_page_s)" s
        info "$kind:   requests per host and second" "$(value "$line" per_host_s)" ""
        info "$kind:   processor time per request" "$(value "$line" cpu_us_per_request)" us
    done <<<$'1000|\n10000|\n10000| beside 8 hogs'
    alone=$(value "$(grep "serving 10000 hosts for" "$parts/serve.$kind")" per_host_s)
    hogged=$(value "$(grep "serving 10000 hosts beside" "$parts/serve.$kind")" per_host_s)
    row "$kind: request rate beside 8 hogs / alone" "$(ratio "$hogged" "$alone")" x ">=" 0.9
done
for count in 1000 10000; do
    line=$(grep "prober over $count hosts" "$parts/prober.dgram" || true)
    ours=$(grep "serving $count hosts for" "$parts/serve.dgram" || true)
    info "dgram: smokeping-style prober over $count hosts: processor" "$(value "$line" cpu_s)" s
    info "  its peak RSS" "$(megabytes "$(value "$line" peak_rss_kb)")" MB
    info "  its time to the first page (none: not within ${prober_wait} s)" "$(value "$line" first_page_s)" s
    info "  its requests per host and second" "$(value "$line" per_host_s)" ""
    info "  its processor time per request" "$(value "$line" cpu_us_per_request)" us
    row "  ratio vexmar-cli / prober: processor per request" \
        "$(ratio "$(value "$ours" cpu_us_per_request)" "$(value "$line" cpu_us_per_request)")" x "<=" 0.05
    row "  ratio vexmar-cli / prober: peak RSS" \
        "$(ratio "$(value "$ours" peak_rss_kb)" "$(value "$line" peak_rss_kb)")" x "<=" 0.5
done
