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

# verify_unit <installed unit> <program it must start> [systemd-analyze option]...: the service
# example as installed names that program, and systemd finds nothing wrong with it (a template
# is checked as an instance; its manual page too, unless --man=no says it is not where man
# looks).
verify_unit() {
    local unit=$1 program=$2 folder
    shift 2
    [ -f "$unit" ] || fail "no service unit at $unit"
    grep -q "^ExecStart=$program " "$unit" || fail "$unit does not start $program: $(grep ExecStart= "$unit")"
    folder=$(mktemp -d /tmp/vexmar-unit.XXXXXX)
    cp "$unit" "$folder/vexmar-cli@check.service"
    if ! systemd-analyze verify "$@" "$folder/vexmar-cli@check.service" >"$folder/verify.log" 2>&1; then
        fail "systemd-analyze verify $unit: $(cat "$folder/verify.log"; rm -rf "$folder")"
    fi
    rm -rf "$folder"
}
