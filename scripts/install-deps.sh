#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vexmar need, and only the
# missing ones. Run as root (or through sudo) on Debian 12.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # the history and the event log: Qt SQL's SQLite driver, Qt Charts for the history's graph
    # (its CMake files need Qt OpenGL's), SQLite's own headers for the writer's visit statement
    # on the connection Qt opens, the sqlite3 shell that the history's fault tests run as
    # another program, and a session bus for the notification tests
    libqt6sql6-sqlite libsqlite3-dev qt6-charts-dev libqt6opengl6-dev sqlite3 dbus
    libgtest-dev libgmock-dev
    libcap2-bin
    # vexmar-cli's metrics server (zlib for its gzip answers), and the Prometheus server and promtool its tests scrape with
    # (its CMake files look for the WebSockets module, which the package does not pull in);
    # Alertmanager and amtool for the shipped rules' lab test and the alerting example
    qt6-httpserver-dev qt6-websockets-dev zlib1g-dev prometheus prometheus-alertmanager python3
    # the metrics server's --web-config: its YAML file, the bcrypt hashes of its users (libxcrypt's
    # crypt.h), and openssl, with which the tests make their certificates
    libyaml-cpp-dev libcrypt-dev openssl
    # the HTTP(S) checks: libcurl (OpenSSL flavour) for the requests, its phase times and TLS
    # verification, and the system's CA store it verifies against; the lab's web host is
    # Debian's nginx-light, and bench/checks.sh compares with the blackbox exporter
    libcurl4-openssl-dev ca-certificates nginx-light prometheus-blackbox-exporter
    # the fuzz targets: Clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-14-dev
    # the network lab of the tests and the benchmarks; mtr (mtr-tiny, without its GTK window) is
    # the watched route's yardstick beside it in the lab tests and the route benchmark
    iproute2 nftables dnsmasq-base procps mtr-tiny
    # a display for machines without one, and real input for the window tests on it
    xvfb xauth libxcb-xtest0-dev
    # the accessibility bus on it (at-spi2-core's launcher and registry) and the Python AT-SPI
    # client through which a real-display test drives the window as a screen reader does
    at-spi2-core gir1.2-atspi-2.0 python3-gi
    # installing and packaging: xdg-open (which the program runs), the validators of the
    # desktop files, the Debian package's checker and the manual page's
    xdg-utils desktop-file-utils appstream shared-mime-info lintian man-db file
    # systemd-analyze, which checks the service unit as installed
    systemd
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
# The tests start Prometheus themselves, on loopback; the package's own service would listen on
# every address of the machine.
# The same for nginx (on port 80 of every address) and the blackbox exporter: the lab and the
# benchmarks start their own.
for service in prometheus nginx-light:nginx prometheus-blackbox-exporter; do
    package=${service%%:*}
    unit=${service#*:}
    if [[ " ${missing[*]} " == *" $package "* ]] && [ -d /run/systemd/system ]; then
        $SUDO systemctl disable --now "$unit.service" >/dev/null 2>&1 || true
    fi
done
