#!/usr/bin/env bash
# Installs the program into a temporary prefix, checks what the desktop reads of it with the
# desktop's own validators, and uses the installed program as a new ordinary user would: in a
# network namespace of its own whose ping_group_range is open, offscreen, over loopback hosts
# only.
#
#   install-test.sh <build dir>
#
# 1. A pass over a list of loopback hosts gets replies; SIGTERM ends the program, which writes
#    ~/.config/vexmar/Vexmar.INI of that user (the read-only Vexmar.INI beside the program gave
#    the starting values), and nothing into the installed tree.
# 2. The next start reads that file back: the remembered list is pinged again.
# 3. With the program's folder and the user's config folder read-only, the write fails and is
#    told exactly once; the start after that works.
#
# Needs root (a user and a namespace are made, and removed at the end); without root it skips
# (exit 77), unless VEXMAR_REQUIRE_NETLAB is set, as in CI.
set -euo pipefail

build=${1:?usage: install-test.sh <build dir>}

. "$(dirname "$0")/common.sh"
require_root "installing for a new user"
require_tools useradd userdel setpriv ip nft desktop-file-validate appstreamcli \
    update-mime-database man file systemd-analyze

user=vxinst$$
ns=vxinst-$$
prefix=$(mktemp -d /tmp/vexmar-prefix.XXXXXX)
work=$(mktemp -d /tmp/vexmar-install.XXXXXX)
pid=
user_made=
cleanup() {
    if [ -n "$pid" ] && [ -e "/proc/$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    if [ -n "$user_made" ]; then
        # Only this test's programs run as its user; each is ended by its id.
        for left in $(ps -o pid= -u "$user" 2>/dev/null); do kill -KILL "$left" 2>/dev/null || true; done
        sleep 0.2
        userdel --remove "$user" 2>/dev/null || true
    fi
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "$prefix" "$work"
}
trap cleanup EXIT

# --- the installed tree and the desktop's validators -------------------------------------
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
chmod 755 "$prefix"
id=invalid.vexmar.Vexmar
for path in bin/vexmar share/vexmar/Example.IP share/vexmar/Vexmar.html \
    share/vexmar/prometheus/vexmar-rules.yml share/vexmar/prometheus/vexmar-dashboard.json \
    share/vexmar/prometheus/alertmanager-example.yml \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    share/man/man1/vexmar.1.gz share/mime/packages/vexmar.xml \
    "share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -f "$prefix/$path" ] || fail "cmake --install laid out no $path"
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size x $size icon: $icon"
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the entry names another icon"
# The MIME database built from the package's file maps .IP lists to the type the entry opens.
update-mime-database "$prefix/share/mime" >>"$work/install.log" 2>&1
mime=$(grep -x 'MimeType=.*' "$prefix/share/applications/$id.desktop" | cut -d= -f2 | tr -d ';')
grep -q ":$mime:\*\.ip$" "$prefix/share/mime/globs2" || fail "no glob of $mime for *.ip"
for page in vexmar vexmar-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 -Z \
        "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $page.1 has warnings: $warnings"
done
verify_unit "$prefix/lib/systemd/system/vexmar-cli@.service" "$prefix/bin/vexmar-cli" --man=no
echo "installed tree, desktop files and service unit: fine"

# --- a new ordinary user in a namespace of its own ----------------------------------------
useradd --create-home --shell /usr/sbin/nologin "$user"
user_made=1
uid=$(id -u "$user")
gid=$(id -g "$user")
home=$(getent passwd "$user" | cut -d: -f6)
config=$home/.config/vexmar/Vexmar.INI

list=$home/loop.IP
printf '; loopback hosts\r\n127.0.9.1\r\n127.0.9.2\r\n127.0.9.3\r\n127.0.9.4\r\n' >"$list"
chown "$uid:$gid" "$list"
# Starting values beside the program, in the tree the user cannot write: pinging on.
printf '[TForm_Main]\r\nFormVersion=54\r\nCheckBox_Ping_Checked=True\r\nRxSpinEdit_Bytes_Value=12.6\r\n' \
    >"$prefix/bin/Vexmar.INI"
starting=$(md5sum <"$prefix/bin/Vexmar.INI")

ip netns add "$ns"
ip -n "$ns" link set lo up
ip netns exec "$ns" sysctl -qw net.ipv4.ping_group_range="0 2147483647"
ip netns exec "$ns" nft -f - <<'EOF'
table inet vexmar_install {
    counter list_replies {}
    counter all_replies {}
    chain input {
        type filter hook input priority 0; policy accept;
        ip saddr 127.0.9.0/24 icmp type echo-reply counter name list_replies
        icmp type echo-reply counter name all_replies
    }
}
EOF
replies() {
    ip netns exec "$ns" nft list counter inet vexmar_install "$1" |
        grep -o 'packets [0-9]*' | cut -d' ' -f2
}

# The program as the user, in the namespace; each step execs the next, so the process started
# in the background is the program itself.
as_user=(ip netns exec "$ns" setpriv --reuid="$uid" --regid="$gid" --init-groups
    env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8
    QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmar")
running() {
    [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = Z ] && return 1
    [ -e "/proc/$pid" ]
}
# start <args...>: the program in the background, as the user; pid is set.
start() {
    "${as_user[@]}" "$@" >"$work/out" 2>"$work/err" &
    pid=$!
}
# wait_for_replies <counter> <above>: until the counter passes the number (30 s at most).
wait_for_replies() {
    for _ in $(seq 150); do
        [ "$(replies "$1")" -gt "$2" ] && return 0
        running || fail "the program ended early: $(cat "$work/err")"
        sleep 0.2
    done
    fail "no echo replies from the hosts of the $1 counter within 30 s"
}
# stop: SIGTERM, as the session's end sends it; the program must end by itself, with 0.
stop() {
    kill -TERM "$pid"
    for _ in $(seq 200); do
        running || break
        sleep 0.1
    done
    running && fail "the program did not end within 20 s of SIGTERM"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program ended with $status: $(cat "$work/err")"
}
value() {
    grep -a "^$1=" "$config" | cut -d= -f2- | tr -d '\r'
}

out=$("${as_user[@]}" --version </dev/null)
[ "$out" = "vexmar 0.97" ] || fail "--version as the user said: $out"

# 1. a pass over the list, and the settings written to the user's own file
start "$list"
wait_for_replies list_replies 0
[ "$(readlink "/proc/$pid/exe")" = "$prefix/bin/vexmar" ] || fail "the pid is not the program's"
stop
[ -f "$config" ] || fail "no $config after the end: $(cat "$work/err")"
[ "$(stat -c %u "$config")" = "$uid" ] || fail "$config is not the user's"
[ "$(value Edit_File_Text)" = "$list" ] || fail "the list was not remembered"
[ "$(value CheckBox_Ping_Checked)" = True ] || fail "the starting values were not read"
[ "$(value RxSpinEdit_Bytes_Value)" = 13 ] || fail "the starting values were not read"
[ "$(md5sum <"$prefix/bin/Vexmar.INI")" = "$starting" ] || fail "the file beside was written"
[ -z "$(find "$prefix" -newer "$work/install.log" -type f ! -path "*/share/mime/*" \
    ! -name Vexmar.INI)" ] || fail "the program wrote into its installed tree"
echo "first run: replies, and $config written"

# 2. the next start reads the user's file back: the remembered list, pinging on
before=$(replies list_replies)
start
wait_for_replies list_replies "$before"
stop
echo "second run: the remembered list pinged again"

# 3. the program's folder and the user's config folder read-only: told once, then it starts
rm -rf "$home/.config/vexmar"
mkdir -p "$home/.config"
chown "$uid:$gid" "$home/.config"
chmod 555 "$home/.config"
before=$(replies all_replies)
start "$list"
wait_for_replies all_replies "$before"
stop
told=$(grep -c "Unable to write to $config" "$work/err" || true)
[ "$told" -eq 1 ] || fail "the failed write was told $told times: $(cat "$work/err")"
[ ! -e "$config" ] || fail "$config was written into a read-only folder"
before=$(replies all_replies)
start
wait_for_replies all_replies "$before"
stop
echo "read-only places: told once, and the next start works"
