#!/usr/bin/env bash
# The packages' files with their modes and owners, their control fields, their dependencies found by
# dpkg-shlibdeps, their maintainer scripts and conffiles.
# Usage: contents_test.sh <package folder> <version> [--help] <component>...
#   --help: the console package carries the help.
set -euo pipefail
debs=$1 version=$2
shift 2
with_help=no
if [ "${1:-}" = --help ]; then with_help=yes; shift; fi
# shellcheck source=../prerequisite.sh
source "$(dirname "$0")/../prerequisite.sh"
require_commands dpkg-deb:dpkg
arch=$(dpkg --print-architecture)

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The .deb of a package, or nothing.
deb_of() { compgen -G "$debs/$1_${version}_*.deb" | head -n 1 || true; }

# Every file (not folder) of a package as "mode owner path", sorted; links as "link -> target".
files_of() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, $2, path }' | sort
}

# check_package <package> <architecture> <expected files, "mode path" per line> <dependencies...>
# (each an extended regular expression for a package name in Depends; none: no Depends at all)
check_package() {
  local package=$1 want_arch=$2 expected=$3 deb
  shift 3
  deb=$(deb_of "$package")
  if [ -z "$deb" ]; then
    fail "$package: no $debs/${package}_${version}_*.deb"
    return
  fi

  local want got
  want=$(printf '%s\n' "$expected" | sed '/^$/d' | awk '{ print $1, "root/root", "./" $2 }' | sort)
  got=$(files_of "$deb")
  if [ "$got" != "$want" ]; then
    fail "$package: files differ (< expected, > in the package):"
    diff <(echo "$want") <(echo "$got") | sed -n 's/^[<>]/  &/p' >&2 || true
  fi
  local bad_dirs
  bad_dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
  [ -z "$bad_dirs" ] || fail "$package: folders not 0755 root/root: $bad_dirs"

  local field value
  for field in Package:"$package" Version:"$version" Architecture:"$want_arch" Source:tessary Priority:optional; do
    value=$(dpkg-deb -f "$deb" "${field%%:*}")
    [ "$value" = "${field#*:}" ] || fail "$package: ${field%%:*} is '$value', expected '${field#*:}'"
  done
  for field in Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$package: no $field"
  done
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 3 ] || fail "$package: the description has no long text"

  local depends pattern
  depends=$(dpkg-deb -f "$deb" Depends)
  for pattern in "$@"; do
    grep -Eq "(^|, )$pattern( \\(|,|$)" <<<"$depends" || fail "$package: Depends '$depends' lacks $pattern"
  done
  if [ $# -eq 0 ] && [ -n "$depends" ]; then fail "$package: depends on '$depends'"; fi
}

# check_control <package> <expected control members, "mode name" per line> [conffiles]
check_control() {
  local package=$1 expected=$2 conffiles=${3:-} deb want got
  deb=$(deb_of "$package")
  [ -n "$deb" ] || return 0
  want=$(printf '%s\n' "$expected" | sed '/^$/d' | sort)
  got=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | awk '$1 !~ /^d/ { sub("^\\./", "", $6); print $1, $6 }' | sort)
  [ "$got" = "$want" ] || fail "$package: control members are '$got', expected '$want'"
  got=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles 2>/dev/null || true)
  [ "$got" = "$conffiles" ] || fail "$package: conffiles are '$got', expected '$conffiles'"
}

docs() { printf -- '-rw-r--r-- usr/share/doc/%s/copyright\n-rw-r--r-- usr/share/doc/%s/changelog.Debian.gz\n' "$1" "$1"; }

for component in "$@"; do
  case $component in
    server)
      check_package tessary-server "$arch" "
-rwxr-xr-x usr/sbin/TessarySvr
-rw-r--r-- lib/systemd/system/SrvTessarySrv.service
-rw-r--r-- etc/tessary/directory.conf
-rw-r--r-- etc/tessary/server.conf
-rw-r--r-- usr/share/doc/tessary-server/examples/directory.txt
-rw-r--r-- usr/share/man/man8/TessarySvr.8.gz
$(docs tessary-server)" adduser libc6 libsqlite3-0 libssl3 'libldap-2\.5-0' libsystemd0 'libstdc\+\+6'
      check_control tessary-server "
-rw-r--r-- control
-rw-r--r-- md5sums
-rw-r--r-- conffiles
-rwxr-xr-x postinst
-rwxr-xr-x prerm
-rwxr-xr-x postrm" "/etc/tessary/directory.conf
/etc/tessary/server.conf"
      ;;
    client)
      check_package tessary-client "$arch" "
-rwxr-xr-x usr/bin/TessaryCli
-rw-r--r-- usr/share/man/man1/TessaryCli.1.gz
$(docs tessary-client)" libc6 libcurl4 'libstdc\+\+6'
      check_control tessary-client "
-rw-r--r-- control
-rw-r--r-- md5sums"
      ;;
    console)
      help_files=""
      if [ "$with_help" = yes ]; then
        deb=$(deb_of tessary-console)
        # The help holds the compiled file and its topics as HTML (at least one), each 0644.
        help_files=$(printf -- '-rw-r--r-- usr/share/tessary/help/help.chm\n')
        if [ -n "$deb" ]; then
          topics=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $6 ~ /^\.\/usr\/share\/tessary\/help\/html\// { sub("^\\./", "", $6); print $6 }')
          grep -Eq '\.html?$' <<<"$topics" || fail "tessary-console: no HTML help topics"
          help_files+=$'\n'$(sed 's/^/-rw-r--r-- /' <<<"$topics")
        fi
      fi
      check_package tessary-console "$arch" "
-rwxr-xr-x usr/bin/TessaryManager
-rw-r--r-- usr/share/man/man1/TessaryManager.1.gz
-rw-r--r-- usr/share/applications/tessary-console.desktop
-rw-r--r-- usr/share/icons/hicolor/scalable/apps/tessary-console.svg
-rw-r--r-- etc/tessary/qeltessary.conf
$help_files
$(docs tessary-console)" libc6 libqt6widgets6 libqt6core6
      check_control tessary-console "
-rw-r--r-- control
-rw-r--r-- md5sums
-rw-r--r-- conffiles" /etc/tessary/qeltessary.conf
      ;;
    windows)
      check_package tessary-windows all "
-rw-r--r-- usr/share/tessary/windows/SetupTessary.exe
-rw-r--r-- usr/share/tessary/windows/TessaryCli.exe
-rw-r--r-- usr/share/tessary/windows/TessaryManager.exe
-rw-r--r-- usr/share/tessary/windows/TessarySvr.exe
-rw-r--r-- usr/share/tessary/windows/help.chm
-rw-r--r-- usr/share/tessary/windows/tessary-client.msi
-rw-r--r-- usr/share/tessary/windows/tessary-console.msi
-rw-r--r-- usr/share/tessary/windows/tessary-server.msi
$(docs tessary-windows)"
      deb=$(deb_of tessary-windows)
      if [ -n "$deb" ]; then
        unpacked=$(mktemp -d)
        dpkg-deb -x "$deb" "$unpacked"
        for program in SetupTessary.exe TessaryCli.exe TessarySvr.exe TessaryManager.exe; do
          [ "$(head -c 2 "$unpacked/usr/share/tessary/windows/$program" 2>/dev/null)" = MZ ] \
            || fail "tessary-windows: $program is no Windows program"
        done
        # An MSI file is an OLE compound file.
        for package in tessary-client.msi tessary-server.msi; do
          [ "$(head -c 4 "$unpacked/usr/share/tessary/windows/$package" 2>/dev/null | od -An -tx1 | tr -d ' ')" = d0cf11e0 ] \
            || fail "tessary-windows: $package is no MSI file"
        done
        rm -rf "$unpacked"
      fi
      ;;
    *) fail "unknown component $component" ;;
  esac
done

# No package beyond those named.
for deb in "$debs"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  case " $* " in *" ${package#tessary-} "*) ;; *) fail "unexpected package $deb" ;; esac
done

[ "$failures" -eq 0 ] || exit 1
echo "packages as expected: $*"
