#!/usr/bin/env bash
# The TCP and HTTP checks' benchmark, on the Release build; needs root (it runs in a network
# namespace of its own that holds only its loopback).
#
#   sudo bench/checks.sh [runs, default 3] [tcp checks, default 10000] [http checks, default 1000]
#
# One pass of vexmar-cli ("ping --once --per 1 --threads 128 --timeout 1000", its rows as CSV
# to /dev/null) over <tcp checks> tcp:127.1.x.y:PORT entries against 100 loopback listeners
# that accept and close (bench_check_probe listen), and one over <http checks> http:// entries
# against a local nginx (Debian's nginx-light, 4 workers, /health answered 200 from memory),
# each beside the bare probe of the same requests (bench_check_probe: a plain non-blocking
# connect loop, a plain libcurl loop, 128 threads) and beside Debian's
# prometheus-blackbox-exporter asked for the same checks (tcp_connect and http_2xx modules,
# /probe scraped for every target, 128 at a time). Runs interleaved; the medians of processor
# time per check (the exporter's own, from /proc, not its scraper's), wall time of the pass and
# peak RSS. Goals: a pass within 1.5 times the bare probe's wall time; per check at most half
# the blackbox exporter's processor time. It prints the machine's load beside the figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
tcp_checks=${2:-10000}
http_checks=${3:-1000}
. "$top/bench/lib.sh"

if [ "${1:-}" != --inside ]; then
    need_root bench/checks.sh
    need_packages nginx-light prometheus-blackbox-exporter python3 bc
    release_build vexmar-cli bench_check_probe
    exec unshare -n bash "$0" --inside "$runs" "$tcp_checks" "$http_checks" "$build"
fi
runs=$2
tcp_checks=$3
http_checks=$4
build=$5
ip link set lo up
work=$(mktemp -d)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

cli="$build/bin/vexmar-cli"
probe="$build/bench/bench_check_probe"

# The targets: addresses of 127.1.0.0/16 (all of 127/8 is this machine's), ports 20000-20099
# for TCP, nginx on 18080 for HTTP.
ports=$(seq 20000 20099)
"$probe" listen $ports >"$work/listen.log" 2>&1 &
pids+=($!)
awk -v n="$tcp_checks" 'BEGIN { for (i = 0; i < n; i++)
    printf "t%d = tcp:127.1.%d.%d:%d\r\n", i, int(i / 256) % 256, i % 256, 20000 + i % 100 }' \
    >"$work/tcp.IP"
awk -v n="$http_checks" 'BEGIN { for (i = 0; i < n; i++)
    printf "h%d = http://127.1.%d.%d:18080/health\r\n", i, int(i / 256) % 256, i % 256 }' \
    >"$work/http.IP"
sed -n 's/^[^=]*= //p' "$work/tcp.IP" | tr -d '\r' >"$work/tcp.targets"
sed -n 's/^[^=]*= //p' "$work/http.IP" | tr -d '\r' >"$work/http.targets"

mkdir -p "$work/nginx-temp"
cat >"$work/nginx.conf" <<EOF
worker_processes 4;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx-temp/body;
    proxy_temp_path $work/nginx-temp/proxy;
    fastcgi_temp_path $work/nginx-temp/fastcgi;
    uwsgi_temp_path $work/nginx-temp/uwsgi;
    scgi_temp_path $work/nginx-temp/scgi;
    server {
        listen 18080 backlog=4096;
        location = /health { return 200 "healthy\n"; }
    }
}
EOF
nginx -q -e "$work/nginx-error.log" -c "$work/nginx.conf"

cat >"$work/blackbox.yml" <<'EOF'
modules:
  tcp_connect:
    prober: tcp
    timeout: 1s
  http_2xx:
    prober: http
    timeout: 1s
    http:
      preferred_ip_protocol: ip4
EOF
prometheus-blackbox-exporter --config.file="$work/blackbox.yml" \
    --web.listen-address=127.0.0.1:19115 >"$work/blackbox.log" 2>&1 &
blackbox=$!
pids+=($blackbox)
for _ in $(seq 100); do
    grep -q listening "$work/listen.log" 2>/dev/null && [ -f "$work/nginx.pid" ] &&
        python3 -c 'import socket; socket.create_connection(("127.0.0.1", 19115), 1)' \
            2>/dev/null && break
    sleep 0.1
done

# measure_once KIND CMD...: wall_s, cpu_s, peak_rss_kb of one run of CMD.
measure_once() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
done = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - start
use = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"wall_s={wall:.3f} cpu_s={use.ru_utime + use.ru_stime:.3f} peak_rss_kb={use.ru_maxrss} "
      f"status={done.returncode}")
PY
}

# measure_blackbox PID MODULE TARGETS: the exporter's own processor time over the scrapes of
# every target (128 at a time), their wall time, its peak RSS, and the probes that failed.
measure_blackbox() {
    python3 - "$@" <<'PY'
import concurrent.futures, os, sys, time, urllib.parse, urllib.request
pid, module, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
targets = [line.strip() for line in open(path) if line.strip()]
if module == "tcp_connect":
    targets = [t[len("tcp:"):] for t in targets]
tick = os.sysconf("SC_CLK_TCK")
def cpu():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
def scrape(target):
    url = "http://127.0.0.1:19115/probe?" + urllib.parse.urlencode(
        {"module": module, "target": target})
    with urllib.request.urlopen(url, timeout=10) as answer:
        return b"probe_success 1" in answer.read()
before = cpu()
start = time.monotonic()
with concurrent.futures.ThreadPoolExecutor(128) as pool:
    ok = sum(pool.map(scrape, targets))
wall = time.monotonic() - start
peak = next(int(line.split()[1]) for line in open(f"/proc/{pid}/status")
            if line.startswith("VmHWM:"))
print(f"wall_s={wall:.3f} cpu_s={cpu() - before:.3f} peak_rss_kb={peak} "
      f"failed={len(targets) - ok}")
PY
}

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
per_check_us() { [ -n "$1" ] && printf '%.1f' "$(echo "$1 * 1000000 / $2" | bc -l)" || true; }

declare -A wall cpu rss
for kind in tcp http; do
    for run in $(seq "$runs"); do
        count=$([ $kind = tcp ] && echo "$tcp_checks" || echo "$http_checks")
        mode=$([ $kind = tcp ] && echo connect || echo curl)
        module=$([ $kind = tcp ] && echo tcp_connect || echo http_2xx)
        for who in vexmar bare blackbox; do
            case $who in
            vexmar)
                out=$(measure_once x "$cli" ping --once --per 1 --threads 128 --timeout 1000 \
                    --format csv "$work/$kind.IP") ;;
            bare)
                out=$(measure_once x "$probe" "$mode" "$work/$kind.targets" 128 1000) ;;
            blackbox)
                out=$(measure_blackbox "$blackbox" "$module" "$work/$kind.targets") ;;
            esac
            echo "$kind run $run $who: $out" >&2
            wall[$kind.$who]+="$(field wall_s "$out")"$'\n'
            cpu[$kind.$who]+="$(per_check_us "$(field cpu_s "$out")" "$count")"$'\n'
            rss[$kind.$who]+="$(field peak_rss_kb "$out")"$'\n'
        done
    done
done

med() { median <<<"${1%$'\n'}"; }
echo
echo "Load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; $runs runs," \
    "$tcp_checks TCP and $http_checks HTTP checks, medians"
for kind in tcp http; do
    v_wall=$(med "${wall[$kind.vexmar]}")
    b_wall=$(med "${wall[$kind.bare]}")
    v_cpu=$(med "${cpu[$kind.vexmar]}")
    x_cpu=$(med "${cpu[$kind.blackbox]}")
    info "$kind: vexmar-cli pass, wall" "$v_wall" s
    info "$kind: bare probe, wall" "$b_wall" s
    info "$kind: blackbox exporter, wall (its scraper's)" "$(med "${wall[$kind.blackbox]}")" s
    row "$kind: vexmar-cli pass / bare probe" "$(ratio "$v_wall" "$b_wall")" x '<=' 1.5
    info "$kind: vexmar-cli processor time per check" "$v_cpu" us
    info "$kind: bare probe processor time per check" "$(med "${cpu[$kind.bare]}")" us
    info "$kind: blackbox exporter processor time per check" "$x_cpu" us
    row "$kind: vexmar-cli / blackbox exporter, processor per check" "$(ratio "$v_cpu" "$x_cpu")" \
        x '<=' 0.5
    info "$kind: vexmar-cli peak RSS" "$(megabytes "$(med "${rss[$kind.vexmar]}")")" MB
    info "$kind: bare probe peak RSS" "$(megabytes "$(med "${rss[$kind.bare]}")")" MB
    info "$kind: blackbox exporter peak RSS" "$(megabytes "$(med "${rss[$kind.blackbox]}")")" MB
done
