#!/usr/bin/env bash
# Renders the console's main window (empty server, a user with a duplicate drive, the preferences,
# a site of two servers whose first does not answer, a failed synchronisation), its dialogs (the assignment dialog, the user picker, a user's effective
# drives, the logon results and a user opened from them, the export dialog, the import's question,
# the client application's dialog and its entry)
# to PNG files in docs/screenshots/, against a real TessarySvr that runs in
# a private network of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen build/tests/console/tessary_console_screenshots docs/screenshots
QT_QPA_PLATFORM=offscreen build/tests/console/tessary_console_dialog_screenshots docs/screenshots
