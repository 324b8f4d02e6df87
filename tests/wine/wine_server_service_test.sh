#!/usr/bin/env bash
# TessarySvr.exe as a Windows service under Wine's service manager, in a network namespace of its
# own (the service takes the fixed port 2560). Wine has no winsqlite3.dll, so the store cannot open
# there: the store-backed endpoints must answer exactly as the Linux server does when its store
# cannot open, which the test asks the Linux TessarySvr first, in the same namespace.
#
#   wine_server_service_test.sh <TessarySvr.exe> <TessarySvr (Linux)>
#
# Exit status: 0 passed, 1 failed, 77 skipped (no wine, or no way to make a network namespace; a
# failure instead when CI is set).
set -euo pipefail

server_exe=$(realpath "$1")
linux_server=$(realpath "$2")

# shellcheck source=wine_test_common.sh
source "$(dirname "$0")/wine_test_common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
linux_pid=""
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
cleanup() {
  [ -n "$linux_pid" ] && kill "$linux_pid" 2>/dev/null && wait "$linux_pid" 2>/dev/null
  end_prefix
  rm -rf "$work"
}
trap cleanup EXIT
# Stopped from outside (a test time-out, Ctrl+C): clean up too, or a pinned wineserver stays behind.
trap 'exit 1' TERM INT HUP

# The requests whose answers are compared: the home page, and every endpoint that needs the store.
requests=(
  "/"
  "/index.html"
  "/getall.html"
  "/drivebyuser.html?username=ana"
  "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfiles%5Ck&ouser=0&ousername=&ouserpass="
  "/editdrive.html?id=1&tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cf%5Ck&ouser=0&ousername=&ouserpass=&enabled=1&deleted=0"
  "/deldrive.html?id=1"
  "/delobject.html?obj=ana"
  "/cleardb.html"
)
# Status line, headers but Date (its value changes), and body of every request, into <folder>/<n>.
fetch_all() {  # folder
  mkdir -p "$1"
  local n=0
  for request in "${requests[@]}"; do
    curl -sS -i --http1.1 "http://127.0.0.1:2560$request" | grep -av '^Date: ' >"$1/$n" ||
      fail "no answer to $request"
    n=$((n + 1))
  done
}

# --- 1. The Linux server whose store cannot open: a folder stands where the database file goes ---
mkdir -p "$work/linux/netdrivebd.db3"
TESSARY_SYSTEM_DIR="$work/linux/" "$linux_server" </dev/null >/dev/null 2>&1 &
linux_pid=$!
wait_until 10 listening || { echo "FAILED: the Linux server does not listen on 2560" >&2; exit 1; }
fetch_all "$work/expected"
kill "$linux_pid" && wait "$linux_pid" || true
linux_pid=""
wait_until 10 eval '! listening' || { echo "FAILED: the Linux server does not stop" >&2; exit 1; }

# --- 2. The Wine prefix: its server kept alive while services come and go, booted first ----------
mkdir -p "$WINEPREFIX"
wineserver -p
# The services inherit the standard error of the boot: their event log entries land in a file.
boot_prefix() { WINEDEBUG="-all,err+eventlog" wine cmd /c exit </dev/null >/dev/null 2>>"$work/services-trace"; }
boot_prefix
windows_dir="$WINEPREFIX/drive_c/windows"
cp "$server_exe" "$windows_dir/TessarySvr.exe"
log="$windows_dir/netdrivebd.log"

# Runs the server program with the given arguments; its message boxes and event log entries go to
# $work/trace, its exit status to $run_status.
run_server() {
  set +e
  WINEDEBUG="-all,trace+relay,err+eventlog" wine 'C:\windows\TessarySvr.exe' "$@" \
    </dev/null >/dev/null 2>"$work/raw-trace"
  run_status=$?
  set -e
  grep -aE ':Call user32\.MessageBoxW|:err:eventlog:' "$work/raw-trace" >"$work/trace" || true
}
expect_traced() {  # what fixed-string
  grep -aqF -- "$2" "$work/trace" || { fail "$1: not in the trace: $2"; cat "$work/trace" >&2; }
}
expect_not_traced() {  # what fixed-string
  if grep -aqF -- "$2" "$work/trace"; then fail "$1: unexpected in the trace: $2"; fi
}
cat >"$work/relay.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Debug]
"RelayInclude"="user32.MessageBoxW"
REG
wine regedit /S "$work/relay.reg" </dev/null >/dev/null 2>&1

service_key='HKLM\System\CurrentControlSet\Services\SrvTessarySrv'
registry_value() {  # name: the value's data as reg.exe shows it
  wine reg query "$service_key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
service_state() {
  wine sc query SrvTessarySrv </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4 }'
}

# --- 3. /install /silent registers the service, without a message box ---------------------------
run_server /install /silent
[ "$run_status" -eq 0 ] || fail "install: exit status $run_status"
expect_not_traced "install /silent" "MessageBoxW"
[ "$(registry_value DisplayName)" = "Tessary Srv" ] || fail "install: display name '$(registry_value DisplayName)'"
[ "$(registry_value Type)" = "0x10" ] || fail "install: type '$(registry_value Type)', expected own process (0x10)"
[ "$(registry_value Start)" = "0x2" ] || fail "install: start '$(registry_value Start)', expected automatic (0x2)"
[ "$(registry_value ErrorControl)" = "0x1" ] || fail "install: error control '$(registry_value ErrorControl)'"
[ "$(registry_value ObjectName)" = "LocalSystem" ] || fail "install: account '$(registry_value ObjectName)'"
[ "$(registry_value ImagePath)" = '"C:\windows\TessarySvr.exe"' ] ||
  fail "install: image path '$(registry_value ImagePath)'"

# A second install fails: the failure box is shown even when silent.
run_server -INSTALL -Silent
[ "$run_status" -eq 1 ] || fail "second install: exit status $run_status"
expect_traced "second install" 'L"Service \"Tessary Srv\" failed to install with error: \"'

# --- 4. Started by hand, outside the service manager: the reason goes to the event log -----------
run_server
[ "$run_status" -ne 0 ] || fail "run by hand: exit status 0"
expect_traced "run by hand" ":err:eventlog:"
[ ! -e "$log" ] || fail "run by hand: the service started: $(cat "$log")"

# --- 5. A start through the service manager ------------------------------------------------------
wine sc start SrvTessarySrv </dev/null >/dev/null 2>&1 || fail "sc start failed"
wait_until 30 listening || fail "the service does not listen on 2560"
[ "$(service_state)" = "RUNNING" ] || fail "start: state $(service_state)"
start_lines=(
  "Iniciando servicio"
  "Dominio: "
  'Windows: C:\windows\'
  "ESqliteError error raised, con mensaje : winsqlite3.dll cannot be loaded"
  "Servicio HTTP iniciado puerto 2560"
)
# The log's lines without their time stamps, in order, each expected line as the start of one.
log_messages() { tr -d '\r' <"$log" | sed -n 's/^[0-9][0-9\/]* [0-9][0-9:]* - //p'; }
check_lines_in_order() {  # what expected...
  local what=$1 at=0 line
  shift
  while IFS= read -r line; do
    [ $at -lt $# ] || break
    local expected=${*:at+1:1}
    [ "${line#"$expected"}" != "$line" ] && at=$((at + 1))
  done < <(log_messages)
  [ $at -eq $# ] || { fail "$what: log line '${*:at+1:1}' missing or out of order"; tr -d '\r' <"$log" >&2; }
}
check_lines_in_order "start" "${start_lines[@]}"
grep -aq '^Dominio: $' < <(log_messages) || fail "start: a machine in no domain logs an empty domain"

fetch_all "$work/actual"
for n in "${!requests[@]}"; do
  cmp -s "$work/expected/$n" "$work/actual/$n" ||
    fail "${requests[$n]}: Wine answers
$(cat -A "$work/actual/$n")
the Linux server
$(cat -A "$work/expected/$n")"
done
# The comparison above holds only if the Linux side really failed: check its answer kinds.
grep -aq '^HTTP/1.1 200 OK' "$work/expected/0" || fail "home page: $(head -1 "$work/expected/0")"
for n in 4 5 6 7 8; do
  { grep -aq '^HTTP/1.1 200 OK' "$work/expected/$n" && grep -aqi '^Content-Length: 0' "$work/expected/$n" &&
    grep -aqi '^Content-Type: text/html; charset=ISO-8859-1' "$work/expected/$n"; } ||
    fail "${requests[$n]}: not the Failed answer: $(cat "$work/expected/$n")"
done

# --- 6. A stop through the service manager -------------------------------------------------------
wine sc stop SrvTessarySrv </dev/null >/dev/null 2>&1 || fail "sc stop failed"
wait_until 30 eval '[ "$(service_state)" = STOPPED ]' || fail "stop: state $(service_state)"
[ "$(log_messages | tail -1)" = "Parando servicio" ] || fail "stop: last log line '$(log_messages | tail -1)'"

# --- 7. Automatic start: booting the prefix again starts the service -----------------------------
lines_before=$(log_messages | wc -l)
wineserver -k
wineserver -p
boot_prefix
wait_until 30 listening || fail "boot: the automatic service does not start"
wait_until 10 eval '[ "$(log_messages | tail -1)" = "Servicio HTTP iniciado puerto 2560" ]' ||
  fail "boot: the start lines are missing: $(log_messages | tail -n +$((lines_before + 1)))"
wine sc stop SrvTessarySrv </dev/null >/dev/null 2>&1 || fail "sc stop after boot failed"
wait_until 30 eval '[ "$(service_state)" = STOPPED ]' || fail "stop after boot: state $(service_state)"

# --- 8. A log that cannot be written fails neither the start nor the stop -----------------------
mv "$log" "$log.kept"
mkdir "$log"
wine sc start SrvTessarySrv </dev/null >/dev/null 2>&1 || true
wait_until 30 listening || fail "unwritable log: the HTTP interface does not answer"
[ "$(service_state)" = RUNNING ] || fail "unwritable log: state $(service_state)"
wine sc stop SrvTessarySrv </dev/null >/dev/null 2>&1 || fail "sc stop with an unwritable log failed"
wait_until 30 eval '[ "$(service_state)" = STOPPED ]' || fail "unwritable log: stop: state $(service_state)"
if grep -aqF 'Service failed on' "$work/services-trace"; then
  fail "unwritable log: a failure was reported: $(grep -aF 'Service failed on' "$work/services-trace")"
fi
grep -aqF 'The log cannot be written, its lines are lost until it can' "$work/services-trace" ||
  fail "unwritable log: no event log entry says so"
rmdir "$log"
mv "$log.kept" "$log"

# --- 9. /uninstall removes the registration; without /silent both switches show their box --------
run_server /uninstall
[ "$run_status" -eq 0 ] || fail "uninstall: exit status $run_status"
expect_traced "uninstall" 'L"Service uninstalled successfully",'
if wine reg query "$service_key" </dev/null >/dev/null 2>&1; then fail "uninstall: the service key is still there"; fi
run_server /install
[ "$run_status" -eq 0 ] || fail "install with its box: exit status $run_status"
expect_traced "install with its box" 'L"Service installed successfully",'
run_server /uninstall /silent
[ "$run_status" -eq 0 ] || fail "uninstall /silent: exit status $run_status"
expect_not_traced "uninstall /silent" "MessageBoxW"
run_server /uninstall /silent
[ "$run_status" -eq 1 ] || fail "second uninstall: exit status $run_status"
expect_traced "second uninstall" 'L"Service \"Tessary Srv\" failed to uninstall with error: \"'
if wine reg query "$service_key" </dev/null >/dev/null 2>&1; then fail "uninstall: the service key is back"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "TessarySvr.exe under Wine: all checks passed"
