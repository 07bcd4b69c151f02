#!/usr/bin/env bash
# Makes the two Debian packages with CPack (vexmar-cli, the command-line program, and vexmar,
# the window), checks them with lintian, installs them with apt-get, checks that both program
# files got cap_net_raw and answer --version, that the service unit as installed passes
# systemd-analyze verify, and removes them again.
#
#   package-test.sh <build dir>
#
# Needs root (dpkg); without root it skips (exit 77), unless VEXMAR_REQUIRE_NETLAB is set, as
# in CI. It refuses to run where a package named vexmar or vexmar-cli is installed already:
# that one is not this test's to replace or remove.
set -euo pipefail

build=${1:?usage: package-test.sh <build dir>}

. "$(dirname "$0")/common.sh"
require_root "installing a package"
require_tools cpack dpkg-deb lintian apt-get getcap systemd-analyze
packages=(vexmar-cli vexmar)
for package in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
        fail "a $package package is installed on this machine already; remove it first"
    fi
done

work=$(mktemp -d /tmp/vexmar-package.XXXXXX)
installed=
cleanup() {
    if [ -n "$installed" ]; then
        apt-get remove --purge -y -qq "${packages[@]}" >/dev/null 2>&1 ||
            dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
declare -A deb
for package in "${packages[@]}"; do
    found=("$work/${package}_"*.deb)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "cpack made no single ${package}_*.deb"
    deb[$package]=${found[0]}
    [ "$(dpkg-deb -f "${found[0]}" Package)" = "$package" ] || fail "${found[0]} is not $package"
done

# depends_on <package> <needed>...: its Depends names each.
depends_on() {
    local package=$1 depends needed
    shift
    depends=$(dpkg-deb -f "${deb[$package]}" Depends)
    for needed in "$@"; do
        [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "$package's Depends lacks $needed: $depends"
    done
}
# holds <package> <path>...: the package has each file.
holds() {
    local package=$1 contents path
    shift
    contents=$(dpkg-deb -c "${deb[$package]}")
    for path in "$@"; do
        grep -q " $path\$" <<<"$contents" || fail "$package holds no $path"
    done
}
depends_on vexmar-cli libc6 libqt6core6 libqt6network6 libqt6httpserver6 libqt6sql6-sqlite
depends_on vexmar xdg-utils libc6 libqt6widgets6 qt6-qpa-plugins libqt6sql6-sqlite
# A server needs no GUI stack.
cli_depends=$(dpkg-deb -f "${deb[vexmar-cli]}" Depends)
[[ "$cli_depends" != *libqt6gui* && "$cli_depends" != *libqt6widgets* && "$cli_depends" != *qpa* ]] ||
    fail "vexmar-cli depends on the GUI stack: $cli_depends"
holds vexmar-cli ./usr/bin/vexmar-cli ./usr/share/man/man1/vexmar-cli.1.gz \
    ./lib/systemd/system/vexmar-cli@.service ./usr/share/doc/vexmar-cli/copyright \
    ./usr/share/doc/vexmar-cli/changelog.gz ./usr/share/vexmar/prometheus/vexmar-rules.yml
holds vexmar ./usr/bin/vexmar ./usr/share/man/man1/vexmar.1.gz ./usr/share/doc/vexmar/copyright \
    ./usr/share/doc/vexmar/changelog.gz ./usr/share/vexmar/Example.IP ./usr/share/vexmar/Vexmar.html
if dpkg-deb -c "${deb[vexmar]}" | grep -q 'vexmar-cli'; then
    fail "the window's package holds vexmar-cli's files"
fi

# No error or warning, and none of the hardening tags, which lintian gives as infos.
for package in "${packages[@]}"; do
    lintian --allow-root --display-info --fail-on error,warning "${deb[$package]}" \
        >"$work/lintian-$package.log" 2>&1 || fail "lintian on $package: $(cat "$work/lintian-$package.log")"
    if grep -E 'hardening-no-|systemd-service-file-missing-documentation-key' \
        "$work/lintian-$package.log"; then
        fail "lintian finds $package's programs or unit short of what Debian asks"
    fi
done

# Each postinst where setcap is missing, and where it fails: a clear message naming the
# package's own program, and the install goes on.
mkdir "$work/failing"
printf '#!/bin/sh\nexit 1\n' >"$work/failing/setcap"
chmod +x "$work/failing/setcap"
for package in "${packages[@]}"; do
    dpkg-deb -e "${deb[$package]}" "$work/control-$package"
    postinst=$work/control-$package/postinst
    message=$(PATH=/usr/bin:/bin sh "$postinst" configure 2>&1) ||
        fail "$package's postinst failed without setcap: $message"
    grep -q 'setcap is not available' <<<"$message" &&
        grep -q "setcap cap_net_raw+ep /usr/bin/$package\$" <<<"$message" ||
        fail "no clear message without setcap: $message"
    message=$(PATH="$work/failing:/usr/bin:/bin" sh "$postinst" configure 2>&1) ||
        fail "$package's postinst failed with a failing setcap: $message"
    grep -q "could not give /usr/bin/$package the cap_net_raw capability" <<<"$message" ||
        fail "no clear message when setcap fails: $message"
done
echo "packages made, lintian without errors or warnings: $(basename "${deb[vexmar-cli]}")" \
    "$(basename "${deb[vexmar]}")"

# Everything they depend on must be there already: the install downloads nothing.
plan=$(apt-get install --simulate "${deb[vexmar-cli]}" "${deb[vexmar]}" 2>&1)
grep -q '^0 upgraded, 2 newly installed, 0 to remove' <<<"$plan" ||
    fail "installing would need more than the packages themselves: $plan"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${deb[vexmar-cli]}" "${deb[vexmar]}" \
    >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
for package in "${packages[@]}"; do
    getcap "/usr/bin/$package" | grep -q 'cap_net_raw' ||
        fail "no cap_net_raw: $(getcap "/usr/bin/$package")"
done
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM vexmar --version)
[ "$version" = "vexmar 0.97" ] || fail "vexmar --version said: $version"
cli_version=$(vexmar-cli --version)
[ "$cli_version" = "vexmar-cli 0.97" ] || fail "vexmar-cli --version said: $cli_version"
echo "installed: $version and $cli_version, with cap_net_raw"
verify_unit /lib/systemd/system/vexmar-cli@.service /usr/bin/vexmar-cli
echo "the service unit starts /usr/bin/vexmar-cli and systemd-analyze verify finds no fault"

apt-get remove --purge -y -qq "${packages[@]}" >"$work/apt.log" 2>&1 ||
    fail "apt-get remove: $(cat "$work/apt.log")"
installed=
[ ! -e /usr/bin/vexmar ] && [ ! -e /usr/bin/vexmar-cli ] && [ ! -e /usr/share/vexmar ] &&
    [ ! -e /usr/share/doc/vexmar ] && [ ! -e /usr/share/doc/vexmar-cli ] &&
    [ ! -e /lib/systemd/system/vexmar-cli@.service ] || fail "files are left after the removal"
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed' && fail "$package still installed"
done
echo "removed cleanly"
