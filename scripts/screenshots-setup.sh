#!/usr/bin/env bash
# Renders the setup's pages (welcome, choices, progress, finish, and the error page of a failed
# registration) to PNG files in docs/screenshots/, installing into a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen build/tests/setup/tessary_setup_screenshots docs/screenshots
