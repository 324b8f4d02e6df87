#!/usr/bin/env bash
# Installs the Debian 12 packages that Tessary needs.
#   install-deps.sh build   what building and running the programs need (the console carries the
#                           Windows logon client, so its cross compiler is part of every build)
#   install-deps.sh all     also what the tests, the Windows cross build and the benchmarks need
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config
  libboost-dev libsqlite3-dev libpq-dev libssl-dev libldap-dev libsasl2-modules-gssapi-mit libcurl4-openssl-dev
  libkrb5-dev  # GSS-API: the server verifies the Kerberos tickets of HTTP Negotiate
  libsystemd-dev
  fp-utils dpkg-dev file
  qt6-base-dev libchm-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools wixl
)
# The Wine tests run the wine, wineserver and winepath commands, which come with the package wine;
# wine64 alone gives only wine64.
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev sqlite3 curl
  postgresql  # initdb and pg_ctl: the store tests start their own PostgreSQL servers
  slapd ldap-utils openssl krb5-kdc krb5-admin-server krb5-user  # krb5-user: kinit, for tickets in tests
  wine wine64 iproute2 util-linux
  nginx-light wrk
  libchm-bin lintian systemd adduser
  xvfb xauth fonts-dejavu-core imagemagick
  clang libclang-rt-14-dev
)

packages=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  all) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [build|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
# slapd's own service is not wanted; tests start their own directory servers.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
