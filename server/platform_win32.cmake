# What the server core needs from the system on Windows, as one target: tessary_server_platform.

# Boost.Asio and Boost.Beast are header-only. The compiler gets a folder holding nothing but a link
# to Debian's Boost headers: -I/usr/include would bring in the Linux C library's headers.
set(boost_include "${CMAKE_BINARY_DIR}/boost-include")
if(NOT EXISTS "/usr/include/boost/version.hpp")
  message(FATAL_ERROR "Boost headers not found in /usr/include/boost (Debian package libboost-dev)")
endif()
file(MAKE_DIRECTORY "${boost_include}")
file(CREATE_LINK "/usr/include/boost" "${boost_include}/boost" SYMBOLIC)

# SQLite is the system's winsqlite3.dll, delay-loaded (see store/sqlite_api_win32.cpp) through an import
# library that dlltool makes from our list of its functions; store/winsqlite3/ holds their declarations.
set(winsqlite3_def "${CMAKE_CURRENT_SOURCE_DIR}/store/winsqlite3/winsqlite3.def")
set(winsqlite3_lib "${CMAKE_CURRENT_BINARY_DIR}/libwinsqlite3_delay.a")
string(REGEX REPLACE "windres$" "dlltool" default_dlltool "${CMAKE_RC_COMPILER}")
find_program(TESSARY_DLLTOOL NAMES "${default_dlltool}" x86_64-w64-mingw32-dlltool REQUIRED)
add_custom_command(
  OUTPUT "${winsqlite3_lib}"
  COMMAND "${TESSARY_DLLTOOL}" --input-def "${winsqlite3_def}" --dllname winsqlite3.dll
    --output-delaylib "${winsqlite3_lib}"
  DEPENDS "${winsqlite3_def}"
  COMMENT "Making the delay-load import library of winsqlite3.dll"
  VERBATIM)
add_custom_target(tessary_winsqlite3_import DEPENDS "${winsqlite3_lib}")

# The same list of functions for the check that runs before the first call (sqlite_api_win32.cpp).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${winsqlite3_def}")
file(STRINGS "${winsqlite3_def}" winsqlite3_functions REGEX "^sqlite3_[a-z0-9_]+$")
list(TRANSFORM winsqlite3_functions REPLACE "^(.+)$" "\"\\1\",\n")
string(JOIN "" winsqlite3_functions_inc ${winsqlite3_functions})
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/winsqlite3/winsqlite3_functions.inc"
  CONTENT "${winsqlite3_functions_inc}" @ONLY)

add_library(tessary_server_platform INTERFACE)
add_dependencies(tessary_server_platform tessary_winsqlite3_import)
target_include_directories(tessary_server_platform BEFORE INTERFACE
  "${CMAKE_CURRENT_SOURCE_DIR}/store/winsqlite3" "${CMAKE_CURRENT_BINARY_DIR}/winsqlite3")
target_include_directories(tessary_server_platform SYSTEM INTERFACE "${boost_include}")
target_link_libraries(tessary_server_platform INTERFACE
  "${winsqlite3_lib}" delayimp  # the import library and mingw-w64's helper that binds its calls
  crypt32                       # DPAPI
  advapi32 user32               # the Service Control Manager, the event log, message boxes
  ws2_32 mswsock)               # sockets for Boost.Asio

# HTTP Negotiate: Kerberos tickets checked by SSPI (secur32.dll) with the service's own account.
add_library(tessary_negotiate_acceptor STATIC http/account_principal.cpp http/negotiate_acceptor_win32.cpp)
target_include_directories(tessary_negotiate_acceptor PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(tessary_negotiate_acceptor PUBLIC tessary_system tessary_text PRIVATE tessary_options secur32)
target_link_libraries(tessary_server_platform INTERFACE tessary_negotiate_acceptor)
