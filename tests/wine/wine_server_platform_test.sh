#!/usr/bin/env bash
# Runs the Windows test program of the server's platform parts (GoogleTest) under Wine, in a fresh
# Wine prefix of its own: all of it as Wine is (no winsqlite3.dll), then its library check once more
# with a stand-in winsqlite3.dll in the system folder, and once with a stand-in that lacks
# sqlite3_step.
#
#   wine_server_platform_test.sh <tessary_server_platform_tests.exe> <stand-in winsqlite3.dll> \
#     <partial stand-in winsqlite3.dll> <TessarySvr.exe> <the schema script it carries>
#
# Exit status: 0 passed, 1 failed, 77 skipped (no wine; a failure instead when CI is set).
set -euo pipefail

tests_exe=$(realpath "$1")
stand_in_dll=$(realpath "$2")
partial_stand_in_dll=$(realpath "$3")
server_exe=$(realpath "$4")
schema_script=$(realpath "$5")

# shellcheck source=wine_prerequisites.sh
source "$(dirname "$0")/wine_prerequisites.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Stopped from outside (a test time-out, Ctrl+C): clean up too, or a pinned wineserver stays behind.
trap 'exit 1' TERM INT HUP

# Boot the prefix before anything reads from a pipe of ours.
wine cmd /c exit </dev/null >/dev/null 2>&1
TESSARY_SERVER_PROGRAM=$(winepath -w "$server_exe" 2>/dev/null) \
  TESSARY_SCHEMA_SCRIPT=$(winepath -w "$schema_script" 2>/dev/null) \
  wine "$tests_exe" --gtest_filter=-SqliteApi.NamesAMissingFunction </dev/null

cp "$stand_in_dll" "$WINEPREFIX/drive_c/windows/system32/winsqlite3.dll"
wine "$tests_exe" --gtest_filter='SqliteApi.Binds*' </dev/null

cp "$partial_stand_in_dll" "$WINEPREFIX/drive_c/windows/system32/winsqlite3.dll"
TESSARY_WINSQLITE3_LEFT_OUT=sqlite3_step wine "$tests_exe" --gtest_filter='SqliteApi.Names*' </dev/null
