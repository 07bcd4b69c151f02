# The Debian package, made by CPack from the install rules of cmake/Install.cmake:
#
#   cpack -G DEB --config <build>/CPackConfig.cmake
#
# Its dependencies are computed from the libraries the program links (dpkg-shlibdeps), plus
# xdg-utils, whose xdg-open hands hosts and the manual to the desktop, and the two plugins Qt
# loads at run time, which no linked library names: the platform plugins that show the window
# and the SQLite driver of the history and the event log. After the install the
# program file gets cap_net_raw (resources/debian/postinst).
if(NOT VEXMAR_GUI)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vexmar developers")
set(CPACK_PACKAGE_CONTACT "The Vexmar developers <developers@vexmar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop network checker that pings the hosts of a list")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE http://www.vexmar.invalid/)
# The long description below the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vexmar keeps a list of hosts as plain text and pings every host of the list
again and again with a pool of worker threads. For each host it shows whether
it answers, the share of replies that came from the host itself and the
average round-trip time, and marks it good or bad.

It also looks up the names or addresses of the whole list, traces the route to
one host hop by hop, writes lists of addresses over a range or a subnet, and
opens a host's shares or web page on the desktop. It never needs to run as
root.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, qt6-qpa-plugins, libqt6sql6-sqlite")
# setcap, which the postinst uses when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcap2-bin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
