#!/usr/bin/env bash
# The network lab of the tests: network namespaces joined by veth pairs, with no link into
# the namespace this script is started from, so no packet of a test can leave the lab.
#
#   lab.sh setup   <run-id> <state-dir>   builds the lab, writes <state-dir>/lab.env
#   lab.sh cleanup <run-id> <state-dir>   removes everything setup made for <run-id>
#
# Everything the lab makes is named after the run id: namespaces "vxlab-<run-id>-<role>",
# /etc/netns/vxlab-<run-id>-<client>/ (the resolver files of the two client namespaces) and
# the dnsmasq processes, found again by their pid files in the state dir.
#
# Addresses come from 198.18.0.0/15, the block set aside for network test benches; each
# namespace routes that block and nothing else.
#
#   LAN 198.18.1.0/24 (a bridge in namespace "lan", no address of its own):
#     .1  router1          .2  client dgram (ping_group_range open: datagram ICMP sockets)
#     .3  client raw (ping_group_range closed: root falls back to raw sockets)
#     .10 target           answers
#     .11 lossy            every other echo request dropped (nftables numgen)
#     .12 silent           drops everything
#     .13 refuse           rejects with ICMP host-unreachable
#     .14 masq             its echo replies leave with source .15
#     .15 masq-source      answers
#     .16 double           every echo reply is sent twice (nftables dup)
#     .17 .18 twin         one name, two addresses
#     .19 aliased          hosts line with aliases
#   198.18.2.0/24: router1 .1 -- router2 .2
#   198.18.3.0/24: router2 .1 -- far .10
#   198.18.4.0/24: router1 .1 -- router3 .2 (drops its own time-exceeded answers)
#   198.18.5.0/24: router3 .1 -- mute-far .10
#
# Without root the lab cannot be built: setup then writes VEXMAR_LAB_UNAVAILABLE with the
# reason and succeeds, so the lab tests skip. With VEXMAR_REQUIRE_NETLAB set, any failure to
# build the lab fails setup.
set -euo pipefail

die() {
    echo "lab.sh: $*" >&2
    exit 2
}

[ $# -eq 3 ] || die "usage: lab.sh setup|cleanup <run-id> <state-dir>"
action=$1
run=$2
state=$3
[[ $run =~ ^[A-Za-z0-9_]{1,24}$ ]] || die "run id must be 1 to 24 letters, digits or _"
case $state in "" | / | /etc | /etc/* | /run | /tmp | "$HOME") die "refusing state dir '$state'" ;; esac
prefix="vxlab-$run"
envfile="$state/lab.env"
domain=lab.test

ns() { echo "$prefix-$1"; }
in_ns() {
    local n=$1
    shift
    ip netns exec "$(ns "$n")" "$@"
}

# --- cleanup -----------------------------------------------------------------------------

stop_dnsmasq() {
    local pidfile pid
    for pidfile in "$state"/dnsmasq-*.pid; do
        [ -f "$pidfile" ] || continue
        pid=$(cat "$pidfile" 2>/dev/null || true)
        # The pid is ours only while it still runs dnsmasq with our pid file.
        if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
            grep -qF -- "--pid-file=$pidfile"; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
        fi
        rm -f "$pidfile"
    done
}

cleanup() {
    stop_dnsmasq
    local n
    for n in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^$prefix-" || true); do
        ip netns del "$n" 2>/dev/null || true
        rm -rf "/etc/netns/$n"
    done
    rm -rf "/etc/netns/$prefix-"*
    if [ -d /etc/netns ]; then rmdir --ignore-fail-on-non-empty /etc/netns; fi
    rm -rf "$state"
}

if [ "$action" = cleanup ]; then
    [ "$(id -u)" -eq 0 ] || {
        rm -rf "$state"
        exit 0
    }
    cleanup
    exit 0
fi
[ "$action" = setup ] || die "unknown action '$action'"

# --- setup -------------------------------------------------------------------------------

unavailable() {
    mkdir -p "$state"
    printf 'VEXMAR_LAB_UNAVAILABLE=%q\n' "$1" >"$envfile"
    echo "network lab unavailable: $1"
    if [ -n "${VEXMAR_REQUIRE_NETLAB:-}" ]; then
        echo "VEXMAR_REQUIRE_NETLAB is set: failing" >&2
        exit 1
    fi
    exit 0
}

[ "$(id -u)" -eq 0 ] || unavailable "the network lab needs root (namespaces, nftables)"
for tool in ip nft dnsmasq sysctl; do
    command -v "$tool" >/dev/null || unavailable "$tool is not installed (scripts/install-deps.sh)"
done

# A run that was killed may have left its lab behind; the same run id reuses the names.
cleanup
mkdir -p "$state"
chmod 755 "$state"

on_error() {
    local line=$1
    trap - ERR
    set +e
    cleanup
    unavailable "building the lab failed at lab.sh line $line"
}
trap 'on_error $LINENO' ERR

lab_sysctls=(net.ipv4.icmp_ratelimit=0 net.ipv4.conf.all.rp_filter=0
    net.ipv4.conf.default.rp_filter=0 net.ipv6.conf.all.disable_ipv6=1
    net.ipv6.conf.default.disable_ipv6=1)

make_ns() {
    local n
    n=$(ns "$1")
    ip netns add "$n"
    ip -n "$n" link set lo up
    in_ns "$1" sysctl -qw "${lab_sysctls[@]}" >/dev/null
    # Not every kernel has the global ICMP budget; lift it where it exists so no answer is
    # held back when many workers probe at once.
    in_ns "$1" sysctl -qw net.ipv4.icmp_msgs_per_sec=100000 net.ipv4.icmp_msgs_burst=100000 \
        >/dev/null 2>&1 || true
}

# link <ns-a> <if-a> <addr-a/len or -> <ns-b> <if-b> <addr-b/len or ->
link() {
    ip -n "$(ns "$1")" link add "$2" type veth peer name "$5" netns "$(ns "$4")"
    [ "$3" = - ] || ip -n "$(ns "$1")" addr add "$3" dev "$2"
    [ "$6" = - ] || ip -n "$(ns "$4")" addr add "$6" dev "$5"
    ip -n "$(ns "$1")" link set "$2" up
    ip -n "$(ns "$4")" link set "$5" up
}

# A LAN member: its eth0 joins the bridge of namespace "lan".
lan_member() {
    local role=$1 port=$2
    shift 2
    link lan "$port" - "$role" eth0 -
    ip -n "$(ns lan)" link set "$port" master br0
    local a
    for a in "$@"; do
        ip -n "$(ns "$role")" addr add "$a/24" dev eth0
    done
}

route() {
    local role=$1
    shift
    ip -n "$(ns "$role")" route add "$@"
}

for role in lan cdg craw hosts r1 r2 far r3 mute; do
    make_ns "$role"
done
in_ns cdg sysctl -qw net.ipv4.ping_group_range="0 2147483647" >/dev/null
for role in r1 r2 r3; do
    in_ns "$role" sysctl -qw net.ipv4.ip_forward=1 >/dev/null
done

ip -n "$(ns lan)" link add br0 type bridge stp_state 0 forward_delay 0
ip -n "$(ns lan)" link set br0 up

lan_member r1 p-r1 198.18.1.1
lan_member cdg p-cdg 198.18.1.2
lan_member craw p-craw 198.18.1.3
lan_member hosts p-hosts 198.18.1.10 198.18.1.11 198.18.1.12 198.18.1.13 198.18.1.14 \
    198.18.1.15 198.18.1.16 198.18.1.17 198.18.1.18 198.18.1.19
link r1 eth1 198.18.2.1/24 r2 eth0 198.18.2.2/24
link r2 eth1 198.18.3.1/24 far eth0 198.18.3.10/24
link r1 eth2 198.18.4.1/24 r3 eth0 198.18.4.2/24
link r3 eth1 198.18.5.1/24 mute eth0 198.18.5.10/24

for role in cdg craw hosts; do
    route "$role" 198.18.0.0/15 via 198.18.1.1
done
route r1 198.18.3.0/24 via 198.18.2.2
route r1 198.18.5.0/24 via 198.18.4.2
route r2 198.18.0.0/15 via 198.18.2.1
route far 198.18.0.0/15 via 198.18.3.1
route r3 198.18.0.0/15 via 198.18.4.1
route mute 198.18.0.0/15 via 198.18.5.1

# The masq host's replies get their source rewritten without connection tracking: a NAT
# rule would only see the request, which opens the connection, and never the reply.
in_ns hosts nft -f - <<'EOF'
table ip lab {
    chain input {
        type filter hook input priority 0; policy accept;
        ip daddr 198.18.1.11 icmp type echo-request numgen inc mod 2 == 0 drop
        ip daddr 198.18.1.12 drop
        ip daddr 198.18.1.13 reject with icmp type host-unreachable
    }
    chain postrouting {
        type filter hook postrouting priority 0; policy accept;
        ip saddr 198.18.1.14 icmp type echo-reply ip saddr set 198.18.1.15
        ip saddr 198.18.1.16 icmp type echo-reply dup to ip daddr device "eth0"
    }
}
EOF
in_ns r3 nft -f - <<'EOF'
table ip lab {
    chain output {
        type filter hook output priority 0; policy accept;
        icmp type time-exceeded drop
    }
}
EOF

# --- names -------------------------------------------------------------------------------

records=(
    router1:198.18.1.1 router2:198.18.2.2 router3:198.18.4.2
    client-dgram:198.18.1.2 client-raw:198.18.1.3
    target:198.18.1.10 lossy:198.18.1.11 silent:198.18.1.12 refuse:198.18.1.13
    masq:198.18.1.14 masq-source:198.18.1.15 double:198.18.1.16
    twin:198.18.1.17 twin:198.18.1.18
    far:198.18.3.10 mute-far:198.18.5.10
)
# The reverse answer of a name server is one name; the aliases of an address come from the
# hosts file, which the resolver reads before it asks the name server.
aliased_line="198.18.1.19 aliased.$domain alias-one.$domain alias-two"
dns_args=(--conf-file=/dev/null --no-resolv --no-hosts --listen-address=127.0.0.1
    --bind-interfaces "--local=/#/" --user=nobody --group=nogroup)
for r in "${records[@]}"; do
    dns_args+=("--host-record=${r%%:*}.$domain,${r#*:}")
done
printf '%s\n' "$aliased_line" >"$state/dns-hosts"
chmod 644 "$state/dns-hosts"
dns_args+=("--addn-hosts=$state/dns-hosts")

for client in cdg craw; do
    n=$(ns "$client")
    mkdir -p "/etc/netns/$n"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$n/resolv.conf"
    printf '127.0.0.1 localhost\n127.0.1.1 %s\n%s\n' "$(hostname)" "$aliased_line" \
        >"/etc/netns/$n/hosts"
    printf 'hosts: files dns\n' >"/etc/netns/$n/nsswitch.conf"
    ip netns exec "$n" dnsmasq "${dns_args[@]}" "--pid-file=$state/dnsmasq-$client.pid" \
        "--log-facility=$state/dnsmasq-$client.log"
done

# --- check and describe ------------------------------------------------------------------

# Each client reaches the far end of both router chains before any test relies on it.
for client in cdg craw; do
    for a in 198.18.1.10 198.18.3.10 198.18.5.10; do
        for _ in $(seq 50); do
            in_ns "$client" ping -n -q -c 1 -W 1 "$a" >/dev/null 2>&1 && break
            sleep 0.1
        done
        in_ns "$client" ping -n -q -c 1 -W 1 "$a" >/dev/null
    done
    for _ in $(seq 50); do
        in_ns "$client" getent hosts "target.$domain" >/dev/null && break
        sleep 0.1
    done
    in_ns "$client" getent hosts "target.$domain" >/dev/null
done

trap - ERR
cat >"$envfile" <<EOF
VEXMAR_LAB_RUN=$run
VEXMAR_LAB_NS_DGRAM=$(ns cdg)
VEXMAR_LAB_NS_RAW=$(ns craw)
VEXMAR_LAB_CLIENT_DGRAM=198.18.1.2
VEXMAR_LAB_CLIENT_RAW=198.18.1.3
VEXMAR_LAB_TARGET=198.18.1.10
VEXMAR_LAB_LOSSY=198.18.1.11
VEXMAR_LAB_SILENT=198.18.1.12
VEXMAR_LAB_UNREACHABLE=198.18.1.13
VEXMAR_LAB_MASQ=198.18.1.14
VEXMAR_LAB_MASQ_SOURCE=198.18.1.15
VEXMAR_LAB_DOUBLE=198.18.1.16
VEXMAR_LAB_TWIN_A=198.18.1.17
VEXMAR_LAB_TWIN_B=198.18.1.18
VEXMAR_LAB_ALIASED=198.18.1.19
VEXMAR_LAB_ROUTER1=198.18.1.1
VEXMAR_LAB_ROUTER2=198.18.2.2
VEXMAR_LAB_FAR=198.18.3.10
VEXMAR_LAB_MUTE_ROUTER=198.18.4.2
VEXMAR_LAB_MUTE_FAR=198.18.5.10
VEXMAR_LAB_NAME_ROUTER1=router1.$domain
VEXMAR_LAB_NAME_ROUTER2=router2.$domain
VEXMAR_LAB_NAME_MUTE_ROUTER=router3.$domain
VEXMAR_LAB_NAME_CLIENT_DGRAM=client-dgram.$domain
VEXMAR_LAB_NAME_CLIENT_RAW=client-raw.$domain
VEXMAR_LAB_NAME_TARGET=target.$domain
VEXMAR_LAB_NAME_LOSSY=lossy.$domain
VEXMAR_LAB_NAME_SILENT=silent.$domain
VEXMAR_LAB_NAME_UNREACHABLE=refuse.$domain
VEXMAR_LAB_NAME_MASQ=masq.$domain
VEXMAR_LAB_NAME_MASQ_SOURCE=masq-source.$domain
VEXMAR_LAB_NAME_DOUBLE=double.$domain
VEXMAR_LAB_NAME_TWIN=twin.$domain
VEXMAR_LAB_NAME_FAR=far.$domain
VEXMAR_LAB_NAME_MUTE_FAR=mute-far.$domain
VEXMAR_LAB_NAME_ALIASED=aliased.$domain
VEXMAR_LAB_ALIASES="alias-one.$domain alias-two"
VEXMAR_LAB_NAME_MISSING=nosuch.$domain
EOF
echo "network lab $prefix is up (state in $state)"
