# What the install tests share; sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# require_root <what needs it>: skips the test (exit 77) without root, or fails it where
# VEXMAR_REQUIRE_NETLAB says root is there (CI).
require_root() {
    [ "$(id -u)" -eq 0 ] && return 0
    echo "skipped: $1 needs root"
    [ -n "${VEXMAR_REQUIRE_NETLAB:-}" ] && exit 1
    exit 77
}

# require_tools <tool>...: each must be on the PATH.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
    done
}
