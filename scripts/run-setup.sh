#!/usr/bin/env bash
# Installs what is needed, builds the setup and what it needs only, and starts the setup
# SetupTessary. It installs the console into the folder chosen in the wizard
# (/opt/QEL_Tessary/Manager/ by default) and the server into /usr/local/sbin/, registered as the
# systemd service SrvTessarySrv: run it as root. With TESSARY_SETUP_ROOT set it puts both below that
# folder instead (the service's unit still goes into /etc/systemd/system unless
# TESSARY_SYSTEMD_UNIT_DIR names another folder).
# Needs a desktop session; on a machine without one, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh SetupTessary
exec build/setup/qt/SetupTessary "$@"
