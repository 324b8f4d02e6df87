#!/usr/bin/env bash
# Installs what is needed, builds the console and what it needs only, and starts the console
# TessaryManager against the server of scripts/run-server.sh (this machine, port 2560). Its settings
# file is ./data/qeltessary.conf (unless TESSARY_CONSOLE_CONF names another), made with the server
# "localhost" when missing.
# Needs a desktop session; on a machine without one, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh TessaryManager
mkdir -p data
export TESSARY_CONSOLE_CONF="${TESSARY_CONSOLE_CONF:-$PWD/data/qeltessary.conf}"
[ -e "$TESSARY_CONSOLE_CONF" ] || printf '[sumary]\r\ndata01=localhost\r\ndata03=0\r\n' >"$TESSARY_CONSOLE_CONF"
exec build/console/qt/TessaryManager "$@"
