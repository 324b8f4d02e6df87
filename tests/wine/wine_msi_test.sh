#!/usr/bin/env bash
# The MSI packages of a Windows build under Wine's msiexec, in a fresh prefix and a network namespace
# of its own (the server's service listens on the fixed port 2560): each package installed silently
# over an older version of itself (a major upgrade), repaired and removed.
#
#   wine_msi_test.sh <Windows build folder>
#
# Uses <build>/packaging/windows/tessary-*.msi and the older packages in <build>/tests/wine/older/.
# Without tessary-console.msi (a build without the console) its cases cannot run: the others run and
# the test then counts as skipped, naming what was missing.
# Exit status: 0 passed, 1 failed, 77 skipped (a failure instead when CI is set).
set -euo pipefail

build=$(realpath "$1")
packages="$build/packaging/windows"
older="$build/tests/wine/older"

# shellcheck source=wine_test_common.sh
source "$(dirname "$0")/wine_test_common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
trap 'end_prefix; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP

mkdir -p "$WINEPREFIX"
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
program_files="$drive_c/Program Files/QEL_Tessary"

# A repair that writes every file again (msiexec /fa; Wine's msiexec takes only the properties).
repair=(REINSTALL=ALL REINSTALLMODE=amus)

msiexec() {  # what arguments...: runs wine msiexec, fails the check on a non-zero status
  local what=$1 status=0
  shift
  wine msiexec "$@" /qn </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$what: msiexec $* ended with status $status"
}
same_file() {  # what expected actual
  cmp -s "$2" "$3" || fail "$1: $3 is not $2"
}
# The "Apps and features" entries of a product name: "<version>" per line.
installed_versions() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$1" '/^HKEY/ { shown = "" }
      $1 == "DisplayName" { $1 = ""; $2 = ""; sub(/^ +/, ""); shown = $0 }
      $1 == "DisplayVersion" { version = $3 }
      shown == name && version != "" { print version; shown = ""; version = "" }'
}
service_value() {  # name
  wine reg query 'HKLM\System\CurrentControlSet\Services\SrvTessarySrv' /v "$1" </dev/null 2>/dev/null |
    tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
service_state() {
  wine sc query SrvTessarySrv </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4 }'
}

# --- tessary-server.msi ----------------------------------------------------------------------
server="$drive_c/windows/TessarySvr.exe"
# A store of an earlier installation: the package never touches it.
printf 'a store of an earlier installation' >"$drive_c/windows/netdrivebd.db3"
cp "$drive_c/windows/netdrivebd.db3" "$work/store"

msiexec "server, older version" /i "$(winepath -w "$older/tessary-server.msi")"
[ "$(installed_versions "Tessary Server")" = "0.9.0" ] || fail "server 0.9.0: entries '$(installed_versions "Tessary Server")'"
msiexec "server, upgrade" /i "$(winepath -w "$packages/tessary-server.msi")"
[ "$(installed_versions "Tessary Server")" = "1.0.0" ] ||
  fail "server upgrade: one entry of 1.0.0 expected, found '$(installed_versions "Tessary Server")'"
same_file "server" "$build/server/TessarySvr.exe" "$server"
[ "$(service_value ImagePath)" = 'C:\windows\TessarySvr.exe' ] ||
  fail "server: image path '$(service_value ImagePath)'"
[ "$(service_value DisplayName)" = "Tessary Srv" ] || fail "server: display name '$(service_value DisplayName)'"
[ "$(service_value Start)" = "0x2" ] || fail "server: start '$(service_value Start)', expected automatic (0x2)"
[ "$(service_value Type)" = "0x10" ] || fail "server: type '$(service_value Type)', expected own process (0x10)"
[ "$(service_value ObjectName)" = "LocalSystem" ] || fail "server: account '$(service_value ObjectName)'"
wait_until 30 listening || fail "server: the service does not listen on 2560 after the installation"
[ "$(service_state)" = "RUNNING" ] || fail "server: state '$(service_state)' after the installation"

rm -f "$server"
msiexec "server, repair" /i "$(winepath -w "$packages/tessary-server.msi")" "${repair[@]}"
same_file "server repaired" "$build/server/TessarySvr.exe" "$server"

# Wine's service manager reports a stop before the service's process has ended, and the installer
# then finds the program in use and leaves it for a restart: stop it first, and wait for the end.
wine sc stop SrvTessarySrv </dev/null >/dev/null 2>&1 || true
wait_until 30 eval '[ "$(service_state)" = STOPPED ]' || fail "server: state '$(service_state)' after sc stop"
# The server's process of this prefix (other tests may run one of their own beside this one).
prefix_runs_server() {
  local pid
  for pid in $(pgrep -f TessarySvr.exe); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
wait_until 30 eval '! prefix_runs_server' || fail "server: TessarySvr.exe still runs after its stop"
msiexec "server, uninstall" /x "$(winepath -w "$packages/tessary-server.msi")"
[ ! -e "$server" ] || fail "server uninstall: $server is still there"
[ -z "$(service_value ImagePath)" ] || fail "server uninstall: the service is still registered"
if listening; then fail "server uninstall: the service still answers"; fi
[ -z "$(installed_versions "Tessary Server")" ] || fail "server uninstall: still in Apps and features"
same_file "server uninstall keeps the store" "$work/store" "$drive_c/windows/netdrivebd.db3"
[ -s "$drive_c/windows/netdrivebd.log" ] || fail "server uninstall: the service's log is gone"

# --- tessary-client.msi ----------------------------------------------------------------------
client="$program_files/Client/TessaryCli.exe"
msiexec "client, older version" /i "$(winepath -w "$older/tessary-client.msi")"
msiexec "client, upgrade" /i "$(winepath -w "$packages/tessary-client.msi")"
[ "$(installed_versions "Tessary Client")" = "1.0.0" ] ||
  fail "client upgrade: one entry of 1.0.0 expected, found '$(installed_versions "Tessary Client")'"
same_file "client" "$build/client/TessaryCli.exe" "$client"
msiexec "client, uninstall" /x "$(winepath -w "$packages/tessary-client.msi")"
[ ! -e "$program_files/Client" ] || fail "client uninstall: $program_files/Client is still there"
[ -z "$(installed_versions "Tessary Client")" ] || fail "client uninstall: still in Apps and features"

# --- tessary-console.msi ---------------------------------------------------------------------
console_msi="$packages/tessary-console.msi"
if [ -f "$console_msi" ]; then
  manager="$program_files/Manager"
  settings="$manager/qeltessary.conf"
  # The all-users Start menu on Windows; Wine's msiexec puts a per-machine shortcut into the user's.
  start_menus=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
               "$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
  shortcut_present() { [ -f "${start_menus[0]}/Tessary Manager.lnk" ] || [ -f "${start_menus[1]}/Tessary Manager.lnk" ]; }
  msiexec "console, older version" /i "$(winepath -w "$older/tessary-console.msi")" SERVER=srv01
  [ "$(cat "$settings" 2>/dev/null)" = $'[sumary]\r\ndata01=srv01\r' ] || fail "console: settings '$(cat -A "$settings")'"
  printf 'data03=2\r\n' >>"$settings"
  msiexec "console, upgrade without SERVER" /i "$(winepath -w "$console_msi")"
  [ "$(installed_versions "Tessary Manager")" = "1.0.0" ] ||
    fail "console upgrade: one entry of 1.0.0 expected, found '$(installed_versions "Tessary Manager")'"
  [ "$(cat "$settings")" = $'[sumary]\r\ndata01=srv01\r\ndata03=2\r' ] ||
    fail "console upgrade: settings '$(cat -A "$settings")'"
  same_file "console" "$build/console/win32/TessaryManager.exe" "$manager/TessaryManager.exe"
  same_file "console's help" "$build/help/help.chm" "$manager/help.chm"
  shortcut_present || fail "console: no Start-menu shortcut: $(find "$drive_c" -name '*.lnk' 2>/dev/null)"
  msiexec "console, repair" /i "$(winepath -w "$console_msi")" "${repair[@]}"
  [ "$(cat "$settings")" = $'[sumary]\r\ndata01=srv01\r\ndata03=2\r' ] || fail "console repair: settings '$(cat -A "$settings")'"
  msiexec "console, new server" /i "$(winepath -w "$console_msi")" SERVER=srv02 REINSTALL=ALL
  [ "$(cat "$settings")" = $'[sumary]\r\ndata01=srv02\r\ndata03=2\r' ] || fail "console SERVER=srv02: settings '$(cat -A "$settings")'"
  msiexec "console, uninstall" /x "$(winepath -w "$console_msi")"
  # The administrator's settings stay, as the server's store does; nothing else does.
  [ "$(ls "$manager" 2>/dev/null)" = qeltessary.conf ] || fail "console uninstall: left in $manager: $(ls "$manager")"
  if shortcut_present; then fail "console uninstall: the shortcut is still there"; fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
[ -f "$console_msi" ] || prerequisite_missing "no $console_msi: the console's package was not tested"
echo "MSI packages under Wine: all checks passed"
