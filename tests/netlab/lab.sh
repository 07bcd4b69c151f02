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
# IPv4 addresses come from 198.18.0.0/15, the block set aside for network test benches, and
# IPv6 addresses from the documentation prefix 2001:db8::/32; each namespace routes those
# blocks and nothing else. 198.18.s.n has the IPv6 twin 2001:db8:s::n (the same digits), so
# every host has one address of each family and its name both records.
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
#     .20 v4only           no IPv6 twin; 2001:db8:1::21 v6only has no IPv4 twin
#     .30 web              nginx (Debian's nginx-light) for the TCP and HTTP(S) checks: HTTP on
#                          80, HTTPS on 443 (a good certificate), 8443 (an expired one) and 9443
#                          (one for another name), all signed by a CA made at setup; port 81
#                          dropped (nftables), 82 refused (nothing listens)
#   198.18.9.0/24: routed to router1, which has no route there (network unreachable)
#   198.18.2.0/24: router1 .1 -- router2 .2
#   198.18.3.0/24: router2 .1 -- far .10
#   198.18.4.0/24: router1 .1 -- router3 .2 (drops its own time-exceeded answers)
#   198.18.5.0/24: router3 .1 -- mute-far .10
#   198.18.6.0/24: router1 .1 -- router-a .2 (drops 30 % of the ICMP it takes in, both ways)
#   198.18.7.0/24: router-a .1 -- router-b .2
#   198.18.8.0/24: router-b .1 -- loss-far .10 (three routers away, the second lossy)
#   198.18.16.0/24: router1 .1 -- router-x .2; 198.18.10.0/24: router1 .1 -- router-y .2
#   198.18.11.0/24: router-x .1 -- bal .10;    198.18.12.0/24: router-y .1 -- bal .10
#   198.18.13.10 balanced (on bal): router1 sends its echo requests through router-x and
#                router-y in turn (nftables numgen marks them, a rule routes the marked ones)
#   198.18.14.10 swapped (on bal): through router-x, until a test swaps the route of router1
#   the same in IPv6: 2001:db8:1::/64 the LAN (::1 router1, ::2 client dgram, ::10 target, ...),
#   2001:db8:2::/64 to 2001:db8:5::/64 the router links. The rules of the lossy, silent,
#   refuse, masq and double hosts and of router3 hold for ICMPv6 as for ICMP (refuse answers
#   with ICMPv6 address-unreachable); neighbour discovery always passes.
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

stop_nginx() {
    local pid
    [ -f "$state/nginx.pid" ] || return 0
    pid=$(cat "$state/nginx.pid" 2>/dev/null || true)
    # The pid is ours only while it still runs nginx with our configuration.
    if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
        grep -qF -- "$state/nginx.conf"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
    fi
    rm -f "$state/nginx.pid"
}

cleanup() {
    stop_nginx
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
for tool in ip nft dnsmasq sysctl nginx openssl ss; do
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

# IPv6 without router advertisements or autoconfiguration: every address is set here. The
# links' own link-local addresses stay on the lab's links.
lab_sysctls=(net.ipv4.icmp_ratelimit=0 net.ipv4.conf.all.rp_filter=0
    net.ipv4.conf.default.rp_filter=0 net.ipv6.conf.all.disable_ipv6=0
    net.ipv6.conf.default.disable_ipv6=0 net.ipv6.conf.all.accept_ra=0
    net.ipv6.conf.default.accept_ra=0 net.ipv6.conf.all.autoconf=0
    net.ipv6.conf.default.autoconf=0 net.ipv6.conf.all.accept_dad=0
    net.ipv6.conf.default.accept_dad=0 net.ipv6.icmp.ratelimit=0)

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

# The IPv6 twin of an IPv4 address of the lab: 198.18.s.n is 2001:db8:s::n.
v6() {
    local IFS=.
    # shellcheck disable=SC2086
    set -- $1
    printf '2001:db8:%d::%d' "$3" "$4"
}

# addr <role> <if> <ipv4>/<len>: the address and its IPv6 twin (/64), usable at once.
addr() {
    ip -n "$(ns "$1")" addr add "$3" dev "$2"
    ip -n "$(ns "$1")" addr add "$(v6 "${3%/*}")/64" dev "$2" nodad
}

# link <ns-a> <if-a> <addr-a/len or -> <ns-b> <if-b> <addr-b/len or ->
link() {
    ip -n "$(ns "$1")" link add "$2" type veth peer name "$5" netns "$(ns "$4")"
    [ "$3" = - ] || addr "$1" "$2" "$3"
    [ "$6" = - ] || addr "$4" "$5" "$6"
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
        addr "$role" eth0 "$a/24"
    done
}

# route <role> <ipv4 prefix> via <ipv4 gateway>: the route and its IPv6 twin (198.18.0.0/15
# stands for 2001:db8::/32, a /24 for its /64).
route() {
    local role=$1 net=$2 gateway=$4 net6
    ip -n "$(ns "$role")" route add "$net" via "$gateway"
    if [ "$net" = 198.18.0.0/15 ]; then net6=2001:db8::/32; else
        net6="$(v6 "${net%/*}")"
        net6="${net6%::*}::/64"
    fi
    ip -n "$(ns "$role")" -6 route add "$net6" via "$(v6 "$gateway")"
}

roles=(lan cdg craw hosts r1 r2 far r3 mute ra rb lossfar rx ry bal)
for role in "${roles[@]}"; do
    make_ns "$role"
done
in_ns cdg sysctl -qw net.ipv4.ping_group_range="0 2147483647" >/dev/null
for role in r1 r2 r3 ra rb rx ry; do
    in_ns "$role" sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 >/dev/null
done

ip -n "$(ns lan)" link add br0 type bridge stp_state 0 forward_delay 0
ip -n "$(ns lan)" link set br0 up

lan_member r1 p-r1 198.18.1.1
lan_member cdg p-cdg 198.18.1.2
lan_member craw p-craw 198.18.1.3
lan_member hosts p-hosts 198.18.1.10 198.18.1.11 198.18.1.12 198.18.1.13 198.18.1.14 \
    198.18.1.15 198.18.1.16 198.18.1.17 198.18.1.18 198.18.1.19 198.18.1.30
# Two hosts with an address of one family only, each with a name of its own.
ip -n "$(ns hosts)" addr add 198.18.1.20/24 dev eth0
ip -n "$(ns hosts)" addr add 2001:db8:1::21/64 dev eth0 nodad
link r1 eth1 198.18.2.1/24 r2 eth0 198.18.2.2/24
link r2 eth1 198.18.3.1/24 far eth0 198.18.3.10/24
link r1 eth2 198.18.4.1/24 r3 eth0 198.18.4.2/24
link r3 eth1 198.18.5.1/24 mute eth0 198.18.5.10/24
link r1 eth3 198.18.6.1/24 ra eth0 198.18.6.2/24
link ra eth1 198.18.7.1/24 rb eth0 198.18.7.2/24
link rb eth1 198.18.8.1/24 lossfar eth0 198.18.8.10/24
link r1 eth4 198.18.16.1/24 rx eth0 198.18.16.2/24
link r1 eth5 198.18.10.1/24 ry eth0 198.18.10.2/24
link rx eth1 198.18.11.1/24 bal eth0 198.18.11.10/24
link ry eth1 198.18.12.1/24 bal eth1 198.18.12.10/24
# The two destinations behind both routers live on bal's loopback device.
for a in 198.18.13.10 198.18.14.10; do
    ip -n "$(ns bal)" addr add "$a/32" dev lo
    ip -n "$(ns bal)" addr add "$(v6 "$a")/128" dev lo
done

for role in cdg craw hosts; do
    route "$role" 198.18.0.0/15 via 198.18.1.1
done
route r1 198.18.3.0/24 via 198.18.2.2
route r1 198.18.5.0/24 via 198.18.4.2
route r2 198.18.0.0/15 via 198.18.2.1
route far 198.18.0.0/15 via 198.18.3.1
route r3 198.18.0.0/15 via 198.18.4.1
route mute 198.18.0.0/15 via 198.18.5.1
route r1 198.18.8.0/24 via 198.18.6.2
route ra 198.18.8.0/24 via 198.18.7.2
route ra 198.18.0.0/15 via 198.18.6.1
route rb 198.18.0.0/15 via 198.18.7.1
route lossfar 198.18.0.0/15 via 198.18.8.1
route r1 198.18.13.0/24 via 198.18.16.2
route r1 198.18.14.0/24 via 198.18.16.2
route rx 198.18.13.0/24 via 198.18.11.10
route rx 198.18.14.0/24 via 198.18.11.10
route rx 198.18.0.0/15 via 198.18.16.1
route ry 198.18.13.0/24 via 198.18.12.10
route ry 198.18.14.0/24 via 198.18.12.10
route ry 198.18.0.0/15 via 198.18.10.1
# bal answers through router-x, whichever router brought the request.
route bal 198.18.0.0/15 via 198.18.11.1
# The echo requests to balanced that router1 marks go through router-y (table 101).
for family in -4 -6; do
    ip -n "$(ns r1)" "$family" rule add fwmark 1 table 101
done
ip -n "$(ns r1)" route add 198.18.13.0/24 via 198.18.10.2 table 101
ip -n "$(ns r1)" -6 route add 2001:db8:13::/64 via "$(v6 198.18.10.2)" table 101

# The masq host's replies get their source rewritten without connection tracking: a NAT
# rule would only see the request, which opens the connection, and never the reply.
in_ns hosts nft -f - <<'EOF'
table ip lab {
    chain input {
        type filter hook input priority 0; policy accept;
        ip daddr 198.18.1.11 icmp type echo-request numgen inc mod 2 == 0 drop
        ip daddr 198.18.1.12 drop
        ip daddr 198.18.1.13 reject with icmp type host-unreachable
        ip daddr 198.18.1.30 tcp dport 81 drop
    }
    chain postrouting {
        type filter hook postrouting priority 0; policy accept;
        ip saddr 198.18.1.14 icmp type echo-reply ip saddr set 198.18.1.15
        ip saddr 198.18.1.16 icmp type echo-reply dup to ip daddr device "eth0"
    }
}
EOF
# The same for ICMPv6; neighbour discovery passes first, so that no host becomes unreachable
# to its neighbours.
in_ns hosts nft -f - <<'EOF'
table ip6 lab {
    chain input {
        type filter hook input priority 0; policy accept;
        icmpv6 type { nd-neighbor-solicit, nd-neighbor-advert } accept
        ip6 daddr 2001:db8:1::11 icmpv6 type echo-request numgen inc mod 2 == 0 drop
        ip6 daddr 2001:db8:1::12 drop
        ip6 daddr 2001:db8:1::13 reject with icmpv6 type addr-unreachable
        ip6 daddr 2001:db8:1::30 tcp dport 81 drop
    }
    chain postrouting {
        type filter hook postrouting priority 0; policy accept;
        ip6 saddr 2001:db8:1::14 icmpv6 type echo-reply ip6 saddr set 2001:db8:1::15
        ip6 saddr 2001:db8:1::16 icmpv6 type echo-reply dup to ip6 daddr device "eth0"
    }
}
EOF
# router1 hands the echo requests to balanced to router-x and router-y in turn.
in_ns r1 nft -f - <<'EOF'
table inet lab {
    chain prerouting {
        type filter hook prerouting priority mangle; policy accept;
        ip daddr 198.18.13.10 icmp type echo-request meta mark set numgen inc mod 2
        ip6 daddr 2001:db8:13::10 icmpv6 type echo-request meta mark set numgen inc mod 2
    }
}
EOF
# router-a loses 30 % of the echo requests, replies and time-exceeded answers it takes in,
# from either side: before its routing, so that the probes that end at it are lost too (its
# own answers leave without passing here).
in_ns ra nft -f - <<'EOF'
table inet lab {
    chain prerouting {
        type filter hook prerouting priority 0; policy accept;
        icmp type { echo-request, echo-reply, time-exceeded } numgen random mod 100 < 30 drop
        icmpv6 type { echo-request, echo-reply, time-exceeded } numgen random mod 100 < 30 drop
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
table ip6 lab {
    chain output {
        type filter hook output priority 0; policy accept;
        icmpv6 type time-exceeded drop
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
    far:198.18.3.10 mute-far:198.18.5.10 web:198.18.1.30 other-web:198.18.1.30
    router-a:198.18.6.2 router-b:198.18.7.2 loss-far:198.18.8.10
    router-x:198.18.16.2 router-y:198.18.10.2 balanced:198.18.13.10 swapped:198.18.14.10
)
# The reverse answer of a name server is one name; the aliases of an address come from the
# hosts file, which the resolver reads before it asks the name server.
aliases="aliased.$domain alias-one.$domain alias-two"
aliased_lines="198.18.1.19 $aliases
$(v6 198.18.1.19) $aliases"
dns_args=(--conf-file=/dev/null --no-resolv --no-hosts --listen-address=127.0.0.1
    --bind-interfaces "--local=/#/" --user=nobody --group=nogroup)
# Each name has an A and an AAAA record, each address its PTR record.
for r in "${records[@]}"; do
    dns_args+=("--host-record=${r%%:*}.$domain,${r#*:},$(v6 "${r#*:}")")
done
dns_args+=("--host-record=v4only.$domain,198.18.1.20" "--host-record=v6only.$domain,2001:db8:1::21")
printf '%s\n' "$aliased_lines" >"$state/dns-hosts"
chmod 644 "$state/dns-hosts"
dns_args+=("--addn-hosts=$state/dns-hosts")

for client in cdg craw; do
    n=$(ns "$client")
    mkdir -p "/etc/netns/$n"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$n/resolv.conf"
    printf '127.0.0.1 localhost\n::1 localhost\n127.0.1.1 %s\n%s\n' "$(hostname)" \
        "$aliased_lines" >"/etc/netns/$n/hosts"
    printf 'hosts: files dns\n' >"/etc/netns/$n/nsswitch.conf"
    ip netns exec "$n" dnsmasq "${dns_args[@]}" "--pid-file=$state/dnsmasq-$client.pid" \
        "--log-facility=$state/dnsmasq-$client.log"
done

# --- web: certificates and nginx --------------------------------------------------------

# A CA of the lab's own signs three certificates: a good one for web.lab.test, one for the same
# name that expired in 2020, and a good one for other-web.lab.test only.
tls="$state/tls"
mkdir -p "$tls"
printf '%s\n' "[ca]" "default_ca = lab" "[lab]" "database = $tls/index.txt" \
    "new_certs_dir = $tls" "serial = $tls/serial" "default_md = sha256" "policy = any" \
    "copy_extensions = copy" "unique_subject = no" "[any]" "commonName = supplied" >"$tls/ca.cnf"
: >"$tls/index.txt"
echo 01 >"$tls/serial"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -subj "/CN=Vexmar lab CA" -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
sign() {
    local name=$1 host=$2
    shift 2
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$host" \
        -addext "subjectAltName=DNS:$host" -keyout "$tls/$name.key" -out "$tls/$name.csr" \
        2>/dev/null
    openssl ca -batch -notext -config "$tls/ca.cnf" -cert "$tls/ca.crt" -keyfile "$tls/ca.key" \
        -in "$tls/$name.csr" -out "$tls/$name.crt" "$@" 2>/dev/null
}
sign valid "web.$domain" -days 30
sign expired "web.$domain" -startdate 20200101000000Z -enddate 20200201000000Z
sign other "other-web.$domain" -days 30
chmod 644 "$tls"/*

web_locations() {
    cat <<'LOCATIONS'
        location = /health { return 200 "vexmar lab: healthy\n"; }
        location = /down { return 503; }
        location = /moved { return 301 /health; }
        location = /ftp { return 302 ftp://198.18.1.30/; }
        location = /slow { echo_sleep 5; echo "late"; }
LOCATIONS
}
web_server() {
    local port=$1 cert=$2
    echo "    server {"
    echo "        listen 198.18.1.30:$port${cert:+ ssl};"
    echo "        listen [2001:db8:1::30]:$port${cert:+ ssl};"
    if [ -n "$cert" ]; then
        echo "        ssl_certificate $tls/$cert.crt;"
        echo "        ssl_certificate_key $tls/$cert.key;"
    fi
    web_locations
    echo "    }"
}
mkdir -p "$state/nginx-temp"
{
    echo "load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;"
    echo "worker_processes 1;"
    echo "pid $state/nginx.pid;"
    echo "error_log $state/nginx-error.log;"
    echo "events { worker_connections 512; }"
    echo "http {"
    echo "    access_log off;"
    echo "    default_type text/plain;"
    for t in client_body proxy fastcgi uwsgi scgi; do
        echo "    ${t}_temp_path $state/nginx-temp/$t;"
    done
    web_server 80 ""
    web_server 443 valid
    web_server 8443 expired
    web_server 9443 other
    echo "}"
} >"$state/nginx.conf"
in_ns hosts nginx -q -e "$state/nginx-error.log" -c "$state/nginx.conf"

# --- check and describe ------------------------------------------------------------------

# The lab is up when its state says so; nothing is sent to find out. Every link is up with its
# carrier, every bridge port forwards, no IPv6 address still waits for its duplicate check,
# each client has a route of each family to the far end of both router chains, and its name
# server answers.
lab_is_up() {
    local role client a
    for role in "${roles[@]}"; do
        ip -n "$(ns "$role")" -o link show | grep -v ' lo:' | grep -vq 'state UP' && return 1
        [ -z "$(ip -n "$(ns "$role")" -6 addr show tentative)" ] || return 1
    done
    bridge -n "$(ns lan)" link show | grep -v 'state forwarding' | grep -q . && return 1
    for client in cdg craw; do
        for a in 198.18.1.10 198.18.3.10 198.18.5.10 198.18.8.10 198.18.13.10 198.18.14.10; do
            ip -n "$(ns "$client")" route get "$a" >/dev/null 2>&1 || return 1
            ip -n "$(ns "$client")" -6 route get "$(v6 "$a")" >/dev/null 2>&1 || return 1
        done
        in_ns "$client" getent ahostsv4 "target.$domain" >/dev/null || return 1
    done
    local port
    for port in 80 443 8443 9443; do
        in_ns hosts ss -Hltn "sport = :$port" | grep -qF "198.18.1.30:$port" || return 1
    done
}
for _ in $(seq 50); do
    lab_is_up && break
    sleep 0.1
done
lab_is_up

trap - ERR
cat >"$envfile" <<EOF
VEXMAR_LAB_RUN=$run
VEXMAR_LAB_NS_DGRAM=$(ns cdg)
VEXMAR_LAB_NS_RAW=$(ns craw)
VEXMAR_LAB_NS_ROUTER1=$(ns r1)
VEXMAR_LAB_NS_HOSTS=$(ns hosts)
VEXMAR_LAB_NS_LOSSY_ROUTER=$(ns ra)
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
VEXMAR_LAB_ROUTER_A=198.18.6.2
VEXMAR_LAB_ROUTER_B=198.18.7.2
VEXMAR_LAB_LOSS_FAR=198.18.8.10
VEXMAR_LAB_LOSS_PERCENT=30
VEXMAR_LAB_ROUTER_X=198.18.16.2
VEXMAR_LAB_ROUTER_Y=198.18.10.2
VEXMAR_LAB_BALANCED=198.18.13.10
VEXMAR_LAB_SWAPPED=198.18.14.10
VEXMAR_LAB_SWAPPED_NET=198.18.14.0/24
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
VEXMAR_LAB_NAME_ROUTER_A=router-a.$domain
VEXMAR_LAB_NAME_ROUTER_B=router-b.$domain
VEXMAR_LAB_NAME_LOSS_FAR=loss-far.$domain
VEXMAR_LAB_NAME_ROUTER_X=router-x.$domain
VEXMAR_LAB_NAME_ROUTER_Y=router-y.$domain
VEXMAR_LAB_NAME_BALANCED=balanced.$domain
VEXMAR_LAB_NAME_SWAPPED=swapped.$domain
VEXMAR_LAB_ALIASES="alias-one.$domain alias-two"
VEXMAR_LAB_NAME_MISSING=nosuch.$domain
VEXMAR_LAB_V4ONLY=198.18.1.20
VEXMAR_LAB_NAME_V4ONLY=v4only.$domain
VEXMAR_LAB_V6ONLY_6=2001:db8:1::21
VEXMAR_LAB_NAME_V6ONLY=v6only.$domain
VEXMAR_LAB_WEB=198.18.1.30
VEXMAR_LAB_NAME_WEB=web.$domain
VEXMAR_LAB_NAME_OTHER_WEB=other-web.$domain
VEXMAR_LAB_WEB_CA=$tls/ca.crt
VEXMAR_LAB_UNROUTED=198.18.9.10
EOF
# The IPv6 twin of every host above: VEXMAR_LAB_<key>_6.
for key in CLIENT_DGRAM CLIENT_RAW TARGET LOSSY SILENT UNREACHABLE MASQ MASQ_SOURCE DOUBLE \
    TWIN_A TWIN_B ALIASED ROUTER1 ROUTER2 FAR MUTE_ROUTER MUTE_FAR WEB ROUTER_A ROUTER_B \
    LOSS_FAR ROUTER_X ROUTER_Y BALANCED SWAPPED; do
    value=$(grep "^VEXMAR_LAB_$key=" "$envfile" | cut -d= -f2)
    echo "VEXMAR_LAB_${key}_6=$(v6 "$value")" >>"$envfile"
done
echo "network lab $prefix is up (state in $state)"
