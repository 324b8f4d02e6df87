#!/usr/bin/env bash
# TessaryManager's window under Wine, in a network namespace of its own: the Windows test program
# creates the real main window in its own process and drives it (console_window_test.cpp), against
# the real Linux server on 127.0.0.1:2560; then, with the server stopped (127.0.0.1 refuses),
# against a server that never answers on 127.0.0.2:2560. The windows need a display: a private
# Xvfb (wine_display.sh).
#
# First TessaryManager.exe's command line: its output and exit statuses, and what it changes on the
# server.
#
#   wine_console_window_test.sh <tessary_console_window_tests.exe> <TessarySvr> <tessary_hung_server>
#                               <carried TessaryCli.exe> <TessaryManager.exe> [gtest arguments...]
#
# Exit status: 0 passed, 1 failed, 77 skipped (no wine, Xvfb or network namespace; a failure
# instead when CI is set).
set -euo pipefail

test_exe=$(realpath "$1")
server=$(realpath "$2")
hung_server=$(realpath "$3")
carried_client=$(realpath "$4")
manager=$(realpath "$5")

# shellcheck source=wine_test_common.sh
source "$(dirname "$0")/wine_test_common.sh"
# shellcheck source=wine_display.sh
source "$(dirname "$0")/wine_display.sh"
shift 5  # the rest goes to the test program

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-console-XXXXXX")
pids=()
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  stop_display
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true  # the server may be stopped already
    wait "$pid" 2>/dev/null || true  # ended by the signal
  done
  rm -rf "$work"
}
trap cleanup EXIT

start_display

# --- the server ---------------------------------------------------------------------------------
mkdir -p "$work/system"
TESSARY_SYSTEM_DIR="$work/system/" "$server" &
server_pid=$!
pids+=($server_pid)
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null && break
  sleep 0.1
done
(exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null || {
  echo "FAILED: the server does not listen on 2560" >&2
  cat "$work/system/netdrivebd.log" >&2
  exit 1
}

# --- the Wine prefix and the test program, with help.chm beside it --------------------------------
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1
mkdir -p "$work/program"
cp "$test_exe" "$work/program/"
cp "$(dirname "$test_exe")/help.chm" "$work/program/"
cp "$carried_client" "$work/program/carried-TessaryCli.exe"
export TESSARY_TEST_CLIENT
TESSARY_TEST_CLIENT=$(winepath -w "$work/program/carried-TessaryCli.exe")
# --- the command line ----------------------------------------------------------------------------
cp "$manager" "$work/program/TessaryManager.exe"
add_assignment() {  # kind name letter path
  local answer
  answer=$(curl -sS -G "http://127.0.0.1:2560/adddrive.html" --data-urlencode "tipo=$1" \
    --data-urlencode "username=$2" --data-urlencode "groupname=$2" --data-urlencode "letra=$3" \
    --data-urlencode "ruta=$4" --data-urlencode "ouser=0" --data-urlencode "ousername=" \
    --data-urlencode "ouserpass=")
  [ "$answer" = "OKRWBGU9497|JTI-PJ" ] || { echo "FAILED: adddrive $2 $3 answered '$answer'" >&2; exit 1; }
}
manager_run() {  # arguments...: sets $run_status; output in $work/out and $work/err
  run_status=0
  wine "$work/program/TessaryManager.exe" "$@" >"$work/out" 2>"$work/err" || run_status=$?
}
expect_run() {  # what status fixed-string-in-output
  [ "$run_status" -eq "$2" ] || fail "$1: exit status $run_status, expected $2 ($(cat "$work/err"))"
  grep -qF -- "$3" "$work/out" "$work/err" || fail "$1: '$3' not in its output: $(cat "$work/out" "$work/err")"
}
assignments() { curl -sS "http://127.0.0.1:2560/getall.html" | tr '|' '\n' | grep -c . || true; }

add_assignment 0 ana K '\\fs\a b'
add_assignment 1 sales S '\\fs\sales'
export_file=$(winepath -w "$work/export.db")
manager_run --help
expect_run "--help" 0 "Usage: TessaryManager"
manager_run --export
expect_run "--export without a file" 2 "Usage: TessaryManager"
manager_run --export "$export_file" --server 192.0.2.1
expect_run "--export, no server" 1 "Synchronize with server: ERROR!"
manager_run --export "$export_file" --server 127.0.0.1
expect_run "--export" 0 "Export: OK"
[ "$(grep -c . "$work/export.db")" -eq 2 ] || fail "--export: the file holds $(grep -c . "$work/export.db") lines, expected 2"
manager_run --clear --server 127.0.0.1
expect_run "--clear" 0 "Clear Data Base: OK"
[ "$(assignments)" -eq 0 ] || fail "--clear: the server still holds $(assignments) assignments"
manager_run --import "$export_file" --server 127.0.0.1
expect_run "--import" 0 "Import: OK"
[ "$(assignments)" -eq 2 ] || fail "--import: the server holds $(assignments) assignments, expected 2"
curl -sS "http://127.0.0.1:2560/getall.html" | grep -qF 'ana;ana;K;\\fs\a b;' || fail "--import: ana's path came back changed"

# --- the window ----------------------------------------------------------------------------------
program="$work/program/$(basename "$test_exe")"
status=0
wine "$program" --gtest_filter="ConsoleWindowTest.*" "$@" || status=$?
[ "$status" -eq 0 ] || fail "the window tests ended with status $status"

# --- a server that never answers, where the server was (both want port 2560 of the loopback) ------
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
"$hung_server" 127.0.0.2 2560 silent >"$work/silent-server" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/silent-server" ] && break; sleep 0.1; done
[ -s "$work/silent-server" ] || { echo "FAILED: the silent server does not listen" >&2; exit 1; }
status=0
wine "$program" --gtest_filter="ConsoleWithoutServerTest.*" "$@" || status=$?
[ "$status" -eq 0 ] || fail "the silent-server test ended with status $status"
exit $((failures > 0))
