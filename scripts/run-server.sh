#!/usr/bin/env bash
# Installs what is needed, builds the server and what it needs only (scripts/test.sh builds the
# rest), and runs the server in the foreground on port 2560 with its store and log in ./data and the
# example directory of examples/ (unless TESSARY_DIRECTORY_CONF names another settings file). It
# prints one line to standard error once it listens and one when it stops. Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh TessarySvr
export TESSARY_SYSTEM_DIR="$PWD/data/"
export TESSARY_DIRECTORY_CONF="${TESSARY_DIRECTORY_CONF:-$PWD/examples/directory.conf}"
exec build/server/TessarySvr
