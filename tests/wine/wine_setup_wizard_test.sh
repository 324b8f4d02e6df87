#!/usr/bin/env bash
# SetupTessary.exe under Wine, in a fresh prefix on a display of its own, driven from a process of
# its own by the Windows test program tessary_setup_wizard_tests.exe (GoogleTest).
#
#   wine_setup_wizard_test.sh <tessary_setup_wizard_tests.exe> <SetupTessary.exe> <TessarySvr.exe> \
#     <help.chm> <TessaryManager.exe>
#
# The files are those of one Windows build: the setup must write the last three byte for byte.
# Without TessaryManager.exe (a build without the console) the console's cases cannot run: the
# others run, and the test then counts as skipped, naming what was missing.
# Exit status: 0 passed, 1 failed, 77 skipped (no wine or Xvfb, or no console; a failure instead
# when CI is set).
set -euo pipefail

tests_exe=$(realpath "$1")
setup_exe=$(realpath "$2")
server_exe=$(realpath "$3")
help_file=$(realpath "$4")
manager_exe=$5

# shellcheck source=wine_prerequisites.sh
source "$(dirname "$0")/wine_prerequisites.sh"
# shellcheck source=wine_display.sh
source "$(dirname "$0")/wine_display.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

start_display
wine cmd /c exit </dev/null >/dev/null 2>&1
windows_path() { winepath -w "$1" 2>/dev/null; }
export TESSARY_SETUP_PROGRAM TESSARY_SERVER_PROGRAM TESSARY_HELP_FILE
TESSARY_SETUP_PROGRAM=$(windows_path "$setup_exe")
TESSARY_SERVER_PROGRAM=$(windows_path "$server_exe")
TESSARY_HELP_FILE=$(windows_path "$help_file")
if [ -f "$manager_exe" ]; then
  export TESSARY_MANAGER_PROGRAM
  TESSARY_MANAGER_PROGRAM=$(windows_path "$(realpath "$manager_exe")")
fi

# GoogleTest's exit status: 1 when a case failed; skipped cases do not count.
wine "$tests_exe" </dev/null
[ -n "${TESSARY_MANAGER_PROGRAM:-}" ] ||
  prerequisite_missing "no $manager_exe: the console's cases of the setup did not run"
