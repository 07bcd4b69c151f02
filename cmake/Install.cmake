# Installing Vexmar as a desktop program: `cmake --install <build> [--prefix <folder>]` lays out
# the program in bin/, its example list and manual in share/vexmar/, and what the desktop reads
# of it: the desktop entry, the icons, the AppStream metainfo, the manual page and the MIME
# type of list files. Included from the top CMakeLists.txt after the program's targets.
include(GNUInstallDirs)

# The program finds its data folder from its own folder, so an installed tree may be moved as
# a whole (a temporary prefix, a package's /usr).
file(RELATIVE_PATH VEXMAR_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vexmar)
target_compile_definitions(vexmar_settings PRIVATE
                           VEXMAR_DATA_FROM_PROGRAM="${VEXMAR_DATA_FROM_PROGRAM}")

set(VEXMAR_RESOURCES ${PROJECT_SOURCE_DIR}/resources)

# Manual pages are installed compressed, without a name or a time in the archive: vexmar-cli's
# with the command-line program (component cli), the window's with the window (component gui).
set(man_pages "")
foreach(page vexmar.1 vexmar-cli.1)
    set(man_page ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${man_page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${VEXMAR_RESOURCES}/${page} ${man_page}
        COMMAND gzip -9nf ${man_page}
        DEPENDS ${VEXMAR_RESOURCES}/${page}
        COMMENT "Compressing the manual page ${page}")
    list(APPEND man_pages ${man_page}.gz)
endforeach()
# The copyright and the changelog, where Debian's tools look for them, in each package's folder.
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${VEXMAR_RESOURCES}/debian/changelog ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${VEXMAR_RESOURCES}/debian/changelog
    COMMENT "Compressing the changelog")
add_custom_target(vexmar_manual_pages ALL DEPENDS ${man_pages} ${changelog}.gz)

install(FILES ${CMAKE_BINARY_DIR}/man/vexmar-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT cli)
install(FILES ${VEXMAR_RESOURCES}/debian/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexmar-cli COMPONENT cli)

if(NOT VEXMAR_GUI)
    return()
endif()
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME gui)

# The desktop entry, the metainfo and the icons share one name, the program's id.
set(VEXMAR_APP_ID invalid.vexmar.Vexmar)
set(VEXMAR_ICON_SIZES 16 22 24 32 48 64 128 256)

# The icons in the sizes of the icon theme, drawn from the program's own picture.
add_executable(vexmar_render_icons ${PROJECT_SOURCE_DIR}/app/RenderIcons.cpp)
target_link_libraries(vexmar_render_icons PRIVATE vexmar_common_ui)
set(icon_folder ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_files "")
foreach(size ${VEXMAR_ICON_SIZES})
    list(APPEND icon_files ${icon_folder}/${size}x${size}/apps/${VEXMAR_APP_ID}.png)
endforeach()
# A sanitizer build's leak check would fail the build over what Qt keeps until the exit.
add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:vexmar_render_icons> ${icon_folder} ${VEXMAR_APP_ID} ${VEXMAR_ICON_SIZES}
    DEPENDS vexmar_render_icons
    COMMENT "Drawing the program's icons")

add_custom_target(vexmar_desktop_files ALL DEPENDS ${icon_files})

install(TARGETS vexmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VEXMAR_RESOURCES}/Example.IP ${VEXMAR_RESOURCES}/Vexmar.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vexmar)
install(FILES ${VEXMAR_RESOURCES}/${VEXMAR_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VEXMAR_RESOURCES}/${VEXMAR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VEXMAR_RESOURCES}/vexmar-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vexmar.xml)
install(FILES ${VEXMAR_RESOURCES}/icons/vexmar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VEXMAR_APP_ID}.svg)
install(DIRECTORY ${icon_folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/man/vexmar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${VEXMAR_RESOURCES}/debian/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexmar)
