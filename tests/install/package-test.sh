#!/usr/bin/env bash
# Makes the Debian package with CPack, checks it with lintian, installs it with apt-get,
# checks that the program file got cap_net_raw and answers --version, and removes it again.
#
#   package-test.sh <build dir>
#
# Needs root (dpkg); without root it skips (exit 77), unless VEXMAR_REQUIRE_NETLAB is set, as
# in CI. It refuses to run where a package named vexmar is installed already: that one is not
# this test's to replace or remove.
set -euo pipefail

build=${1:?usage: package-test.sh <build dir>}

. "$(dirname "$0")/common.sh"
require_root "installing a package"
require_tools cpack dpkg-deb lintian apt-get getcap systemd-analyze
if dpkg-query -W -f='${Status}' vexmar 2>/dev/null | grep -q 'installed'; then
    fail "a vexmar package is installed on this machine already; remove it first"
fi

work=$(mktemp -d /tmp/vexmar-package.XXXXXX)
installed=
cleanup() {
    if [ -n "$installed" ]; then
        apt-get remove --purge -y -qq vexmar >/dev/null 2>&1 || dpkg --purge vexmar >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/vexmar_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single vexmar_*.deb"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for needed in xdg-utils libc6 libqt6widgets6 qt6-qpa-plugins libqt6sql6-sqlite; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/vexmar ./usr/share/doc/vexmar/copyright ./usr/share/doc/vexmar/changelog.gz \
    ./usr/share/vexmar/Example.IP ./usr/share/vexmar/Vexmar.html \
    ./usr/share/vexmar/prometheus/vexmar-rules.yml; do
    grep -q " $path\$" <<<"$contents" || fail "the package holds no $path"
done

lintian --allow-root --fail-on error "$deb" || fail "lintian reports errors"

# The postinst where setcap is missing, and where it fails: a clear message, and the install
# goes on.
dpkg-deb -e "$deb" "$work/control"
message=$(PATH=/usr/bin:/bin sh "$work/control/postinst" configure 2>&1) ||
    fail "the postinst failed without setcap: $message"
grep -q 'setcap is not available' <<<"$message" && grep -q 'setcap cap_net_raw+ep /usr/bin/vexmar' \
    <<<"$message" || fail "no clear message without setcap: $message"
mkdir "$work/failing"
printf '#!/bin/sh\nexit 1\n' >"$work/failing/setcap"
chmod +x "$work/failing/setcap"
message=$(PATH="$work/failing:/usr/bin:/bin" sh "$work/control/postinst" configure 2>&1) ||
    fail "the postinst failed with a failing setcap: $message"
grep -q 'could not give /usr/bin/vexmar the cap_net_raw capability' <<<"$message" ||
    fail "no clear message when setcap fails: $message"
echo "package made, lintian without errors: $(basename "$deb")"

# Everything it depends on must be there already: the install downloads nothing.
plan=$(apt-get install --simulate "$deb" 2>&1)
grep -q '^0 upgraded, 1 newly installed, 0 to remove' <<<"$plan" ||
    fail "installing would need more than the package itself: $plan"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install: $(cat "$work/apt.log")"
getcap /usr/bin/vexmar | grep -q 'cap_net_raw' || fail "no cap_net_raw: $(getcap /usr/bin/vexmar)"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM vexmar --version)
[ "$version" = "vexmar 0.97" ] || fail "vexmar --version said: $version"
echo "installed: $version, with cap_net_raw"
verify_unit /lib/systemd/system/vexmar-cli@.service /usr/bin/vexmar-cli
echo "the service unit starts /usr/bin/vexmar-cli and systemd-analyze verify finds no fault"

apt-get remove --purge -y -qq vexmar >"$work/apt.log" 2>&1 || fail "apt-get remove: $(cat "$work/apt.log")"
installed=
[ ! -e /usr/bin/vexmar ] && [ ! -e /usr/share/vexmar ] && [ ! -e /usr/share/doc/vexmar ] ||
    fail "files are left after the removal"
dpkg-query -W -f='${Status}' vexmar 2>/dev/null | grep -q 'installed' && fail "still installed"
echo "removed cleanly"
