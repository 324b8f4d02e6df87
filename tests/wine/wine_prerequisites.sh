# shellcheck shell=bash
# What every Wine test needs on this machine; sourced by them. The wine, wineserver and winepath
# commands come with the Debian package wine (wine64 alone gives only wine64).

# shellcheck source=../prerequisite.sh
source "$(dirname "${BASH_SOURCE[0]}")/../prerequisite.sh"
require_commands wine:wine wineserver:wine winepath:wine
