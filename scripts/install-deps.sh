#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vexmar need, and only the
# missing ones. Run as root (or through sudo) on Debian 12.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # the event log (Qt SQL's SQLite driver), and a session bus for the notification tests;
    # python3's csv module reads the exported CSV back in a test
    libqt6sql6-sqlite dbus python3
    libgtest-dev libgmock-dev
    libcap2-bin
    # the fuzz targets: Clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-14-dev
    # the network lab of the tests and the benchmarks
    iproute2 nftables dnsmasq-base iputils-ping procps
    # a display for machines without one, and real input for the window tests on it
    xvfb xauth libxcb-xtest0-dev
    # installing and packaging: xdg-open (which the program runs), the validators of the
    # desktop files, the Debian package's checker and the manual page's
    xdg-utils desktop-file-utils appstream shared-mime-info lintian man-db file
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then SUDO=sudo; else
        echo "Missing packages: ${missing[*]}. Run this script as root to install them." >&2
        exit 1
    fi
else
    SUDO=
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
