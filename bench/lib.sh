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
