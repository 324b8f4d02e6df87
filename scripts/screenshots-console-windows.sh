#!/usr/bin/env bash
# Renders TessaryManager.exe's windows under Wine (the main window with a duplicate warning, on a site
# of two servers whose first does not answer and after a failed synchronisation, the assignment dialog, the picker, the preferences, a user's effective
# drives, the logon results and a user opened from them) to docs/screenshots/windows-*.png, against a real TessarySvr in a private network of its
# own, on a private Xvfb; Wine draws the window frames in a virtual desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD
if [ -z "${TESSARY_PRIVATE_NETWORK:-}" ]; then
  scripts/build-windows.sh build-win >/dev/null
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target TessarySvr >/dev/null
fi
# The network namespace; the script runs again inside it.
# shellcheck source=../tests/wine/wine_test_common.sh
source tests/wine/wine_test_common.sh
# shellcheck source=../tests/wine/wine_display.sh
source tests/wine/wine_display.sh
require_commands convert:imagemagick

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-screenshots-XXXXXX")
pids=()
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  stop_display
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

start_display

mkdir -p "$work/system"
TESSARY_SYSTEM_DIR="$work/system/" build/server/TessarySvr &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null && break; sleep 0.1; done

export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1
mkdir -p "$work/shots"
cp build-win/tests/wine/tessary_console_screenshots.exe "$work/"
wine explorer /desktop=tessary,960x620 "$work/tessary_console_screenshots.exe" "$(winepath -w "$work/shots")"
mkdir -p docs/screenshots
for bitmap in "$work/shots"/*.bmp; do
  convert "$bitmap" "$repository/docs/screenshots/$(basename "${bitmap%.bmp}").png"
  echo "docs/screenshots/$(basename "${bitmap%.bmp}").png"
done
