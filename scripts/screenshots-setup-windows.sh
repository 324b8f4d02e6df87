#!/usr/bin/env bash
# Renders SetupTessary.exe's pages under Wine on a private display into
# docs/screenshots/windows-setup-*.png, from a Windows build (build-win/ or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win}"
cmake --build "$build" -j2 --target SetupTessary tessary_setup_screenshots
source tests/wine/wine_prerequisites.sh
source tests/wine/wine_display.sh
require_commands convert:imagemagick
work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-shots-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; stop_display; rm -rf "$work"' EXIT
start_display
wine cmd /c exit </dev/null >/dev/null 2>&1
wine "$build/tests/wine/tessary_setup_screenshots.exe" "$(winepath -w "$build/setup/win32/SetupTessary.exe")" \
  "$(winepath -w "$work")" </dev/null
for picture in "$work"/windows-setup-*.bmp; do
  convert "$picture" "docs/screenshots/$(basename "${picture%.bmp}").png"
done
ls docs/screenshots/windows-setup-*.png
