#!/usr/bin/env bash
# Three vexmar-cli probes, each in a namespace of its own joined to the lab's router1 by a link
# of its own, scraped by a real Prometheus with the shipped rules, whose alerts go to a real
# Alertmanager with the shipped routing, whose webhook goes to a receiver of this test. One
# probe's route to the target breaks: only the path fault arrives. The target stops answering:
# the host down arrives once, one alert from every probe. It answers again: resolved. A probe
# stops: the probe down arrives. The notifications are printed verbatim at the end.
#
#   fleet-lab.sh <vexmar-cli> <work dir>
#
# Durations of the rules are divided by 20 (5 minutes become 15 s) and Prometheus scrapes and
# evaluates every second, so that the test takes about two minutes; the probes visit every
# 5 s, the shortest wait between passes. VEXMAR_LAB_STATE_DIR names the lab's state dir.
set -euo pipefail

[ $# -eq 2 ] || {
    echo "usage: fleet-lab.sh <vexmar-cli> <work dir>" >&2
    exit 2
}
cli=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
shipped=$here/../../resources/prometheus
helper=$here/fleet.py

skip() {
    echo "skipped: $*"
    [ -z "${VEXMAR_REQUIRE_NETLAB:-}" ] || exit 1
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

envfile=${VEXMAR_LAB_STATE_DIR:?VEXMAR_LAB_STATE_DIR is not set}/lab.env
[ -f "$envfile" ] || skip "the lab was not set up (no $envfile)"
# shellcheck disable=SC1090
. "$envfile"
[ -z "${VEXMAR_LAB_UNAVAILABLE:-}" ] || skip "network lab unavailable: $VEXMAR_LAB_UNAVAILABLE"
for tool in prometheus prometheus-alertmanager promtool python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

router=$VEXMAR_LAB_NS_ROUTER1
hosts_ns=$VEXMAR_LAB_NS_HOSTS
target=$VEXMAR_LAB_TARGET
probes=(a b c)
# Loopback of router1's namespace: nothing of the machine's own can clash with these.
prom_port=19190 am_port=19193 hook_port=19199
pids=()
declare -A probe_pid

# Only what this run started, by pid; the namespaces go with their links and routes.
cleanup() {
    set +e
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done
    ip netns exec "$hosts_ns" nft delete table ip vexmar_fleet 2>/dev/null
    for p in "${probes[@]}"; do
        ip netns del "vxlab-$VEXMAR_LAB_RUN-fleet-$p" 2>/dev/null
    done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"
alerts=$work/alerts.jsonl
: >"$alerts"

# --- three probes, each with its own link to router1 and its own route ------------------------
printf 'target = %s ; the lab target\nfar = %s ; behind two routers\n' "$target" \
    "$VEXMAR_LAB_FAR" >"$work/fleet.IP"
index=0
targets=
for p in "${probes[@]}"; do
    index=$((index + 1))
    ns=vxlab-$VEXMAR_LAB_RUN-fleet-$p
    net=198.18.$((20 + index))
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip -n "$router" link add "fleet-$p" type veth peer name eth0 netns "$ns"
    ip -n "$router" addr add "$net.1/24" dev "fleet-$p"
    ip -n "$ns" addr add "$net.2/24" dev eth0
    ip -n "$router" link set "fleet-$p" up
    ip -n "$ns" link set eth0 up
    ip -n "$ns" route add 198.18.0.0/15 via "$net.1"
    ip netns exec "$ns" "$cli" ping --quiet --wait 5 --timeout 300 \
        --metrics-listen "$net.2:19374" --probe "site-$p" "$work/fleet.IP" \
        >"$work/probe-$p.log" 2>&1 &
    pids+=($!)
    probe_pid[$p]=$!
    targets+="'$net.2:19374',"
done

# --- Prometheus with the rules, Alertmanager with the routing, the receiver -----------------
python3 "$helper" scale "$shipped/vexmar-rules.yml" "$work/vexmar-rules.yml" 20
promtool check rules "$work/vexmar-rules.yml" >/dev/null || fail "the scaled rules do not load"
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files: ['$work/vexmar-rules.yml']
alerting:
  alertmanagers:
    - static_configs:
        - targets: ['127.0.0.1:$am_port']
scrape_configs:
  - job_name: vexmar
    static_configs:
      - targets: [${targets%,}]
YAML
# The shipped routing and inhibition, with its waits shortened and the test's receiver.
sed -e 's/group_wait: .*/group_wait: 1s/' -e 's/group_interval: .*/group_interval: 2s/' \
    -e "s|url: .*|url: http://127.0.0.1:$hook_port/|" \
    "$shipped/alertmanager-example.yml" >"$work/alertmanager.yml"

ip netns exec "$router" python3 "$helper" receiver "$hook_port" "$alerts" \
    >"$work/receiver.log" 2>&1 &
pids+=($!)
ip netns exec "$router" prometheus-alertmanager --config.file="$work/alertmanager.yml" \
    --storage.path="$work/alertmanager" --web.listen-address="127.0.0.1:$am_port" \
    --cluster.listen-address= --log.level=warn >"$work/alertmanager.log" 2>&1 &
pids+=($!)
ip netns exec "$router" prometheus --config.file="$work/prometheus.yml" \
    --storage.tsdb.path="$work/prometheus" --web.listen-address="127.0.0.1:$prom_port" \
    --rules.alert.resend-delay=2s --log.level=warn >"$work/prometheus.log" 2>&1 &
pids+=($!)

query() { ip netns exec "$router" python3 "$helper" query "$prom_port" "$1"; }
notes() { python3 "$helper" notes "$alerts"; }
# wait_for <seconds> <what> <command...>: polls every half second.
wait_for() {
    local limit=$1 what=$2 start=$SECONDS
    shift 2
    until "$@"; do
        [ $((SECONDS - start)) -lt "$limit" ] || {
            echo "--- notifications so far:"
            notes
            fail "no $what within $limit s"
        }
        sleep 0.5
    done
    echo "$(date +%T) $what (after $((SECONDS - start)) s)"
}
value_is() { [ "$(query "$1")" = "$2" ]; }
noted() { notes | grep -q "$1"; }

wait_for 60 "three probes scraped, each seeing both hosts good" \
    value_is 'sum(vexmar:host_probes_good:count)' 6

# --- a path fault: probe b's route to the target goes nowhere --------------------------------
ip -n "vxlab-$VEXMAR_LAB_RUN-fleet-b" route add blackhole "$target/32"
wait_for 90 "the path fault from site-b" noted '^firing VexmarPathFault probe=site-b name=target '
ip -n "vxlab-$VEXMAR_LAB_RUN-fleet-b" route del blackhole "$target/32"
wait_for 60 "the path fault resolved" noted '^resolved VexmarPathFault probe=site-b name=target '
phase1=$(notes)
[ "$(grep -vc '^[a-z]* VexmarPathFault probe=site-b name=target alerts=1$' <<<"$phase1")" = 0 ] ||
    fail "other alerts than site-b's path fault to target: $phase1"

# --- the target down from everywhere -----------------------------------------------------------
ip netns exec "$hosts_ns" nft -f - <<NFT
table ip vexmar_fleet {
    chain input {
        type filter hook input priority -10; policy accept;
        ip daddr $target drop
    }
}
NFT
wait_for 90 "the host down" noted '^firing VexmarHostDown name=target '
# A probe that lags behind the others raises nothing more while the host stays down.
sleep 8
ip netns exec "$hosts_ns" nft delete table ip vexmar_fleet
wait_for 60 "the host down resolved" noted '^resolved VexmarHostDown name=target '
phase2=$(notes | tail -n +$(($(wc -l <<<"$phase1") + 1)))
[ "$(grep -c '^firing VexmarHostDown name=target alerts=1$' <<<"$phase2")" = 1 ] ||
    fail "the host down did not arrive once, as one alert: $phase2"
[ "$(grep -vc 'VexmarHostDown name=target alerts=1$' <<<"$phase2")" = 0 ] ||
    fail "other alerts than the host down: $phase2"

# --- a probe stops reporting --------------------------------------------------------------------
kill "${probe_pid[c]}"
wait_for 60 "the probe down" noted '^firing VexmarProbeDown probe=site-c '
phase3=$(notes | tail -n +$(($(wc -l <<<"$phase1") + $(wc -l <<<"$phase2") + 1)))
[ "$(grep -vc '^firing VexmarProbeDown probe=site-c alerts=1$' <<<"$phase3")" = 0 ] ||
    fail "other alerts than site-c's probe down: $phase3"

echo "--- the notifications the receiver got, verbatim ($alerts):"
cat "$alerts"
echo "--- in short:"
notes
