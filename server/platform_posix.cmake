# What the server core needs from the system on Linux, as one target: tessary_server_platform.
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
# sd_notify: telling systemd that the service is ready or stopping.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET GLOBAL libsystemd)
# libpq: the PostgreSQL store.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET GLOBAL libpq)

add_library(tessary_server_platform INTERFACE)
target_link_libraries(tessary_server_platform INTERFACE
  SQLite::SQLite3 OpenSSL::Crypto Boost::headers Threads::Threads PkgConfig::SYSTEMD PkgConfig::LIBPQ)

# GSS-API (MIT Kerberos): the tickets of HTTP Negotiate; libkrb5 itself keeps its settings loaded.
pkg_check_modules(KRB5_GSSAPI REQUIRED IMPORTED_TARGET GLOBAL krb5-gssapi)
pkg_check_modules(KRB5 REQUIRED IMPORTED_TARGET GLOBAL krb5)
target_link_libraries(tessary_server_platform INTERFACE PkgConfig::KRB5_GSSAPI PkgConfig::KRB5)
# Compiled into the server core, which links this target.
target_sources(tessary_server_platform INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/http/negotiate_acceptor_posix.cpp")
