#!/usr/bin/env bash
# Runs a test binary inside one client namespace of the network lab, with the lab's
# addresses and names in its environment.
#
#   run-in-lab.sh dgram|raw <binary> [args...]
#
# VEXMAR_LAB_STATE_DIR names the state dir that lab.sh setup filled. The binary gets
# VEXMAR_LAB_CLIENT (dgram or raw) and VEXMAR_LAB_SELF (the client's own address) besides
# the variables of lab.env. When the lab could not be built, the binary runs where it is,
# with VEXMAR_LAB_UNAVAILABLE telling it why, so that its tests skip (or fail when
# VEXMAR_REQUIRE_NETLAB is set); a run whose tests all skipped exits with 77.
set -euo pipefail

[ $# -ge 2 ] || {
    echo "usage: run-in-lab.sh dgram|raw <binary> [args...]" >&2
    exit 2
}
client=$1
shift
case $client in
dgram | raw) ;;
*)
    echo "run-in-lab.sh: unknown client kind '$client'" >&2
    exit 2
    ;;
esac

state=${VEXMAR_LAB_STATE_DIR:?VEXMAR_LAB_STATE_DIR is not set}
envfile="$state/lab.env"
if [ -f "$envfile" ]; then
    set -a
    # shellcheck disable=SC1090
    . "$envfile"
    set +a
else
    export VEXMAR_LAB_UNAVAILABLE="the lab was not set up (no $envfile)"
fi
export VEXMAR_LAB_CLIENT=$client

if [ -n "${VEXMAR_LAB_UNAVAILABLE:-}" ]; then
    echo "network lab unavailable: $VEXMAR_LAB_UNAVAILABLE"
    "$@"
    [ -n "${VEXMAR_REQUIRE_NETLAB:-}" ] && exit 1
    exit 77
fi

if [ "$client" = dgram ]; then
    namespace=$VEXMAR_LAB_NS_DGRAM
    export VEXMAR_LAB_SELF=$VEXMAR_LAB_CLIENT_DGRAM
else
    namespace=$VEXMAR_LAB_NS_RAW
    export VEXMAR_LAB_SELF=$VEXMAR_LAB_CLIENT_RAW
fi
exec ip netns exec "$namespace" "$@"
