# Install rules and the Debian package.
#
#   <prefix>/bin/zarnik-edit
#   <prefix>/libexec/zarnik/zarnik-cgi-exec           runs the preview's CGI scripts
#   <prefix>/lib/zarnik/zarnik-wmv.so                 the recorder's encoder, loaded when it records
#   <prefix>/share/zarnik/{scripts,icons,xmlconfig}   what the program loads
#   <prefix>/share/applications/<id>.desktop
#   <prefix>/share/metainfo/<id>.metainfo.xml
#   <prefix>/share/icons/hicolor/scalable/apps/<id>.svg
#   <prefix>/share/doc/zarnik-edit/copyright          the program's and its libraries' licences
#
# `make install PREFIX=...` and `make package` (tools: cmake --install, cpack).

# Installing and packing take the build as it is (the Makefile builds
# first): the package test must not rebuild the tree under the other tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZARNIK_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
configure_file(${ZARNIK_DESKTOP_DIR}/${ZARNIK_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${ZARNIK_APP_ID}.metainfo.xml @ONLY)

install(TARGETS zarnik-edit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zarnik-cgi-exec RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zarnik)
install(TARGETS zarnik-wmv LIBRARY DESTINATION lib/zarnik)
install(DIRECTORY ${ZARNIK_OUTPUT_DIR}/scripts ${ZARNIK_OUTPUT_DIR}/icons
        DESTINATION ${ZARNIK_INSTALL_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/xmlconfig/runtime_config.xml DESTINATION ${ZARNIK_INSTALL_DATADIR}/xmlconfig)
install(FILES ${ZARNIK_DESKTOP_DIR}/${ZARNIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${ZARNIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZARNIK_DESKTOP_DIR}/${ZARNIK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The copyright file takes the libraries' licence texts from node_modules,
# which the page's assets target fills.
set(ZARNIK_COPYRIGHT ${CMAKE_BINARY_DIR}/desktop/copyright)
add_custom_command(
  OUTPUT ${ZARNIK_COPYRIGHT}
  COMMAND ${CMAKE_COMMAND} -DHEAD=${ZARNIK_DESKTOP_DIR}/copyright.in -DNODE_MODULES=${CMAKE_SOURCE_DIR}/page/node_modules
          -DOUT=${ZARNIK_COPYRIGHT} -P ${CMAKE_SOURCE_DIR}/cmake/PackageCopyright.cmake
  DEPENDS ${ZARNIK_DESKTOP_DIR}/copyright.in ${CMAKE_SOURCE_DIR}/cmake/PackageCopyright.cmake
          ${CMAKE_SOURCE_DIR}/page/package-lock.json
  COMMENT "Writing the package's copyright file"
  VERBATIM)
add_custom_target(zarnik_copyright ALL DEPENDS ${ZARNIK_COPYRIGHT})
add_dependencies(zarnik_copyright zarnik_page_assets)
install(FILES ${ZARNIK_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zarnik-edit)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnik-edit)
set(CPACK_PACKAGE_VENDOR "Torvane Labs")
set(CPACK_PACKAGE_CONTACT "Torvane Labs <zarnik@torvane-labs.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "source code editor and small web development workbench")
# One string: a list here would reach the control file joined by ";".
set(CPACK_PACKAGE_DESCRIPTION
    "Edits source code in an embedded web view, runs the current file through a configured
interpreter with a live console, and shows web pages through a local CGI-capable server.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://torvane-labs.example/zarnik")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The shared libraries come from dpkg-shlibdeps; these are loaded at run time
# and so not found by it: the web engine's helper process, Qt's X11 platform
# plugin, the monospace font the page asks for first, and ripgrep, which
# Find in Folder runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins, fonts-dejavu-core, ripgrep")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
