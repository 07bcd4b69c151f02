# What the benchmark scripts share; sourced by them after they set $top.

# Ends the script unless it runs as root: the benchmarks build network namespaces of their own.
need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$1 needs root: it builds network namespaces of its own." >&2
        exit 1
    fi
}

# Builds the given targets of the Release program in $top/build/bench; sets $build.
build_release() {
    build="$top/build/bench"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMAR_TESTS=OFF >/dev/null
    nice -n 10 cmake --build "$build" -j2 --target "$@" >/dev/null
}
