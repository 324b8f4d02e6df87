#!/usr/bin/env bash
# Installs what is needed, builds, and runs the server in the foreground on port 2560 with its store
# and log in ./data and the example directory of examples/ (unless TESSARY_DIRECTORY_CONF names
# another settings file). Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh
export TESSARY_SYSTEM_DIR="$PWD/data/"
export TESSARY_DIRECTORY_CONF="${TESSARY_DIRECTORY_CONF:-$PWD/examples/directory.conf}"
exec build/server/TessarySvr
