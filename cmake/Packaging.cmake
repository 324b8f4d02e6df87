# Debian packages of the Linux build, made by CPack's DEB generator (scripts/build-packages.sh):
#   tessary-server   TessarySvr, its hardened systemd unit, the system user tessary (maintainer
#                    scripts), the conffiles /etc/tessary/directory.conf and server.conf
#   tessary-client   TessaryCli, the Linux logon client
#   tessary-console  TessaryManager, its help, a menu entry and icon, /etc/tessary/qeltessary.conf
#                    (only when the build has the console)
#   tessary-windows  TessaryCli.exe, TessarySvr.exe, TessaryManager.exe with its help.chm,
#                    SetupTessary.exe and the MSI packages of a Windows cross build, for an
#                    administrator who deploys from Linux
# Included last by the top-level CMakeLists.txt, so that every program's target is known here.
# The install rules serve the packages only (EXCLUDE_FROM_ALL): a plain `cmake --install` writes
# nothing into /etc or /lib.

set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_build_dir "${PROJECT_BINARY_DIR}/packaging")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TESSARY_WINDOWS_BUILD_DIR "" CACHE PATH
  "A Windows cross build (scripts/build-windows.sh) whose programs go into tessary-windows")
set(tessary_windows_build_dir "${TESSARY_WINDOWS_BUILD_DIR}")
if(tessary_windows_build_dir STREQUAL "" AND TESSARY_BUILD_TESTS)
  # The cross build that the Wine tests make (test fixture windows_build).
  set(tessary_windows_build_dir "${PROJECT_BINARY_DIR}/tests/wine/windows")
endif()

set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR "Tessary maintainers")
set(CPACK_PACKAGE_CONTACT "Tessary maintainers <maintainers@users.noreply.c-seed-97255166.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(tessary_debian_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tessary)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# Every package carries the same copyright file and Debian changelog, and its own man pages;
# Debian wants them compressed without a time stamp (gzip -n). Target tessary_package_docs makes
# the compressed files.
function(tessary_gzip_doc source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND sh -c "gzip -9n -c \"\$1\" > \"\$2\"" gzip "${source}" "${output}"
    DEPENDS "${source}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY tessary_compressed_docs "${output}")
endfunction()

configure_file("${packaging_dir}/debian/changelog.in" "${packaging_build_dir}/changelog.Debian" @ONLY)
tessary_gzip_doc("${packaging_build_dir}/changelog.Debian" "${packaging_build_dir}/changelog.Debian.gz")

# The copyright file and the changelog into /usr/share/doc/<package>.
function(tessary_install_package_docs component package)
  install(FILES "${packaging_dir}/debian/copyright" "${packaging_build_dir}/changelog.Debian.gz"
    DESTINATION "share/doc/${package}" COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# A man page (its section is the last character of its name) into share/man, compressed.
function(tessary_install_man_page component page)
  get_filename_component(name "${page}" NAME)
  string(REGEX MATCH "[1-9]$" section "${name}")
  tessary_gzip_doc("${page}" "${packaging_build_dir}/${name}.gz")
  install(FILES "${packaging_build_dir}/${name}.gz"
    DESTINATION "share/man/man${section}" COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# tessary-server
install(TARGETS TessarySvr RUNTIME DESTINATION sbin COMPONENT server EXCLUDE_FROM_ALL)
install(FILES "${packaging_dir}/server/SrvTessarySrv.service"
  DESTINATION /lib/systemd/system COMPONENT server EXCLUDE_FROM_ALL)
install(FILES "${packaging_dir}/server/directory.conf" "${packaging_dir}/server/server.conf"
  DESTINATION /etc/tessary COMPONENT server EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/examples/directory.txt"
  DESTINATION share/doc/tessary-server/examples COMPONENT server EXCLUDE_FROM_ALL)
tessary_install_man_page(server "${packaging_dir}/server/TessarySvr.8")
tessary_install_package_docs(server tessary-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tessary-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${packaging_dir}/server/conffiles" "${packaging_dir}/server/postinst"
  "${packaging_dir}/server/prerm" "${packaging_dir}/server/postrm")
set(CPACK_COMPONENT_SERVER_DESCRIPTION [[central drive-mapping server for Windows domains
Tessary maps network drives for the users of a Windows domain from one
central place. This package holds the server TessarySvr: an HTTP service on
port 2560 with an SQLite store of drive assignments, asking the domain's
directory (LDAP, or a plain file) for the groups of each user.
It runs as the systemd service SrvTessarySrv under the system user tessary,
with its store in /var/lib/tessary.]])

# tessary-client
install(TARGETS TessaryCli RUNTIME DESTINATION bin COMPONENT client EXCLUDE_FROM_ALL)
tessary_install_man_page(client "${packaging_dir}/client/TessaryCli.1")
tessary_install_package_docs(client tessary-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME tessary-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION [[logon client of the Tessary drive-mapping system
Tessary maps network drives for the users of a Windows domain from one
central place. This package holds the logon client TessaryCli, which asks
the Tessary server at each logon which drives belong to the user and
connects them (on Linux, in a stand-in drive table of the user's own).]])

set(tessary_package_components server client)

# tessary-console: the console and its help, when this build has them.
if(TARGET TessaryManager)
  install(TARGETS TessaryManager RUNTIME DESTINATION bin COMPONENT console EXCLUDE_FROM_ALL)
  tessary_install_man_page(console "${packaging_dir}/console/TessaryManager.1")
  install(FILES "${packaging_dir}/console/tessary-console.desktop"
    DESTINATION share/applications COMPONENT console EXCLUDE_FROM_ALL)
  install(FILES "${packaging_dir}/console/tessary-console.svg"
    DESTINATION share/icons/hicolor/scalable/apps COMPONENT console EXCLUDE_FROM_ALL)
  install(FILES "${packaging_dir}/console/qeltessary.conf" DESTINATION /etc/tessary COMPONENT console EXCLUDE_FROM_ALL)
  # The help's build leaves help.chm and the folder html/ with the same topics in its binary folder.
  if(TARGET tessary_help)
    install(FILES "${PROJECT_BINARY_DIR}/help/help.chm"
      DESTINATION share/tessary/help COMPONENT console EXCLUDE_FROM_ALL)
    install(DIRECTORY "${PROJECT_BINARY_DIR}/help/html/"
      DESTINATION share/tessary/help/html COMPONENT console EXCLUDE_FROM_ALL)
  endif()
  tessary_install_package_docs(console tessary-console)
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME tessary-console)
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION admin)
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA "${packaging_dir}/console/conffiles")
  set(CPACK_COMPONENT_CONSOLE_DESCRIPTION [[administration console of the Tessary drive-mapping system
Tessary maps network drives for the users of a Windows domain from one
central place. This package holds the console TessaryManager, in which an
administrator assigns drive letters and network paths to the domain's users
and groups on a Tessary server, with its help. The server's address is read
from /etc/tessary/qeltessary.conf until a user saves settings of their own.]])
  list(APPEND tessary_package_components console)
endif()

# tessary-windows: the programs of a Windows cross build, as data (mode 0644).
if(NOT tessary_windows_build_dir STREQUAL "")
  install(FILES "${tessary_windows_build_dir}/client/TessaryCli.exe" "${tessary_windows_build_dir}/server/TessarySvr.exe"
    "${tessary_windows_build_dir}/console/win32/TessaryManager.exe" "${tessary_windows_build_dir}/console/win32/help.chm"
    DESTINATION share/tessary/windows COMPONENT windows EXCLUDE_FROM_ALL)
  # The wizard and the MSI packages for deployment tools.
  install(FILES "${tessary_windows_build_dir}/setup/win32/SetupTessary.exe"
    "${tessary_windows_build_dir}/packaging/windows/tessary-server.msi"
    "${tessary_windows_build_dir}/packaging/windows/tessary-client.msi"
    "${tessary_windows_build_dir}/packaging/windows/tessary-console.msi"
    DESTINATION share/tessary/windows COMPONENT windows EXCLUDE_FROM_ALL)
  tessary_install_package_docs(windows tessary-windows)
  set(CPACK_DEBIAN_WINDOWS_PACKAGE_NAME tessary-windows)
  set(CPACK_DEBIAN_WINDOWS_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_WINDOWS_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_WINDOWS_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_COMPONENT_WINDOWS_DESCRIPTION [[Windows programs of the Tessary drive-mapping system
Tessary maps network drives for the users of a Windows domain from one
central place. This package holds the Windows programs in
/usr/share/tessary/windows, for an administrator who deploys them from a
Linux machine: the logon client TessaryCli.exe (for a Group Policy logon
script), the server TessarySvr.exe (a Windows service), the administration
console TessaryManager.exe with its help file help.chm, the setup wizard
SetupTessary.exe for one machine, and the MSI packages tessary-server.msi,
tessary-client.msi and tessary-console.msi for deployment tools.]])
  list(APPEND tessary_package_components windows)
else()
  message(STATUS "tessary-windows is not packaged: set TESSARY_WINDOWS_BUILD_DIR to a cross build")
endif()

get_property(tessary_compressed_docs GLOBAL PROPERTY tessary_compressed_docs)
add_custom_target(tessary_package_docs ALL DEPENDS ${tessary_compressed_docs})
set(CPACK_COMPONENTS_ALL ${tessary_package_components})
include(CPack)

if(TESSARY_BUILD_TESTS)
  add_subdirectory(tests/packages)
endif()
