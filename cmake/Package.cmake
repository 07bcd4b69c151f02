# The Debian packages, made by CPack from the install rules (cmake/Install.cmake, cli/):
#
#   cpack -G DEB --config <build>/CPackConfig.cmake
#
# Two packages, so that a server needs no GUI stack: vexmar-cli (the command-line program, its
# manual page and the service example; Qt Core, Network and the HTTP server module only) and
# vexmar (the window). Their dependencies are computed from the libraries each program links
# (dpkg-shlibdeps); the window's add xdg-utils, whose xdg-open hands hosts and the manual to the
# desktop, and the two plugins Qt loads at run time, which no linked library names: the
# platform plugins that show the window and the SQLite driver of the history and the event log.
# After the install each program file gets cap_net_raw (resources/debian/postinst.in).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vexmar developers")
set(CPACK_PACKAGE_CONTACT "The Vexmar developers <developers@vexmar.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(VEXMAR_GUI)
    list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE http://www.vexmar.invalid/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

foreach(program vexmar-cli vexmar)
    set(VEXMAR_PROGRAM ${program})
    configure_file(${PROJECT_SOURCE_DIR}/resources/debian/postinst.in
                   ${CMAKE_BINARY_DIR}/debian/${program}/postinst @ONLY)
endforeach()

# The summary, then the long description below it; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME vexmar-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "network checker that pings the hosts of a list, from the command line
vexmar-cli keeps a list of hosts as plain text and pings every host of the
list once, again and again or without a break, with a pool of worker threads,
and prints each host's visit as a table, CSV, JSON or JSON lines. Hosts that
answer no ping are checked at a TCP port or an HTTP(S) URL of the same list.
It serves the hosts' metrics to Prometheus while it pings, and comes with a
systemd service example that runs it for a list as a user of its own.

It also looks up the names or addresses of the whole list, traces the route to
one host hop by hop and writes lists of addresses over a range or a subnet.
It needs no graphical desktop and never needs to run as root.")
# The SQLite driver of Qt SQL is a plugin, which no library names: ping --history keeps its
# visits through it.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# setcap, which the postinst uses when it is there; the system's CA store, against which the
# HTTPS checks verify servers (libcurl, which shlibdeps brings, only recommends it).
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "libcap2-bin, ca-certificates")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/vexmar-cli/postinst)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME vexmar)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "desktop network checker that pings the hosts of a list
Vexmar keeps a list of hosts as plain text and pings every host of the list
again and again with a pool of worker threads, or checks a TCP port or an
HTTP(S) URL where ICMP cannot go. For each host it shows whether it answers,
the share of replies that came from the host itself and the average
round-trip time, and marks it good or bad.

It also looks up the names or addresses of the whole list, traces the route to
one host hop by hop, writes lists of addresses over a range or a subnet, and
opens a host's shares or web page on the desktop. It never needs to run as
root. The same checks from the command line are in the package vexmar-cli.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "xdg-utils, qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "libcap2-bin, ca-certificates, vexmar-cli")
set(CPACK_DEBIAN_GUI_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/vexmar/postinst)

include(CPack)
