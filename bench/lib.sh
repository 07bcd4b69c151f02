# What the benchmark scripts share: sourced by them, not run.

# Lines of Qt's own that say nothing about the figures.
quiet='^QStandardPaths\|^This plugin does not support'

# need_root SCRIPT: the scripts build network namespaces of their own.
need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$1 needs root: it builds network namespaces of its own." >&2
        exit 1
    fi
}

# need_packages PACKAGE...: installs the Debian packages a benchmark runs beside the program
# (the peers it is measured against), when they are missing; the scripts run as root.
need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# release_build TARGET...: the Release build of the program and the benchmarks, in build/bench.
release_build() {
    build="$top/build/bench"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
    nice -n 10 cmake --build "$build" -j2 --target "$@" >/dev/null
}

# namespace_icmp KIND: inside a fresh network namespace, its loopback up and ICMP datagram
# sockets allowed (dgram) or refused, so that the program falls back to raw sockets (raw).
namespace_icmp() {
    ip link set lo up
    if [ "$1" = dgram ]; then
        sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    else
        sysctl -qw net.ipv4.ping_group_range="1 0"
    fi
}

# row MEASURE VALUE UNIT GOAL-OPERATOR GOAL: a figure beside its goal, with the verdict.
row() {
    local measure=$1 value=$2 unit=$3 op=$4 goal=$5 verdict
    if [ -z "$value" ]; then
        verdict="not measured"
    elif [ "$(echo "$value $op $goal" | bc -l)" = 1 ]; then
        verdict="met"
    else
        verdict="missed by $(printf '%.2f' "$(echo "$value - $goal" | bc -l)") $unit"
    fi
    printf '%-56s %10s %-4s %s %-8s %s\n' "$measure" "${value:--}" "$unit" "$op" "$goal" "$verdict"
}
# info MEASURE VALUE UNIT: a figure without a goal of its own.
info() { printf '%-56s %10s %-4s\n' "$1" "${2:--}" "$3"; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && printf '%.2f' "$(echo "$1 / $2" | bc -l)" || true; }
megabytes() { [ -n "$1" ] && echo "$1 / 1024" | bc || true; }
# median: the middle of the numbers on stdin, one a line.
median() {
    local values
    values=$(sort -n)
    [ -n "$values" ] && sed -n "$((($(wc -l <<<"$values") + 1) / 2))p" <<<"$values" || true
}

# fping_pass LIST PARTS: one pass of fping over the hosts of LIST (an address a line), the
# requests of the program's pass (4 a host, TimeOut 1000 ms), tuned as its users tune it for a
# large list: the list cut into PARTS parts pinged by as many fpings in parallel, no pause
# between requests (-i 0) and 10 ms between two to the same host (-p 10). Prints wall_s,
# cpu_s, peak_rss_kb (the largest fping) and lost: requests without a reply, which must be 0
# for the time to compare with a pass that lost nothing.
fping_pass() {
    python3 - "$@" <<'PY'
import os, re, resource, subprocess, sys, tempfile, time
hosts = [line.strip() for line in open(sys.argv[1]) if line.strip()]
parts = int(sys.argv[2])
with tempfile.TemporaryDirectory() as folder:
    files = []
    for part in range(parts):
        path = os.path.join(folder, f"part{part}")
        with open(path, "w") as out:
            out.write("\n".join(hosts[part::parts]) + "\n")
        files.append(path)
    start = time.monotonic()
    runs = [subprocess.Popen(["fping", "-q", "-c", "4", "-i", "0", "-p", "10", "-t", "1000",
                              "-f", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True) for path in files]
    reports = [run.communicate()[1] for run in runs]
    wall = time.monotonic() - start
use = resource.getrusage(resource.RUSAGE_CHILDREN)
sent = received = 0
for report in reports:
    for xmt, rcv in re.findall(r"xmt/rcv/%loss = (\d+)/(\d+)/", report):
        sent += int(xmt)
        received += int(rcv)
# A host fping did not report lost every request to it.
print(f"wall_s={wall:.3f} cpu_s={use.ru_utime + use.ru_stime:.2f} peak_rss_kb={use.ru_maxrss} "
      f"sent={sent} lost={4 * len(hosts) - received}")
PY
}

# loopback_list COUNT: COUNT loopback addresses from 127.1.0.0 upwards, an .IP list's lines.
loopback_list() { seq 0 $(($1 - 1)) | awk '{ printf "127.1.%d.%d\r\n", int($1 / 256), $1 % 256 }'; }
