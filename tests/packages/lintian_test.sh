#!/usr/bin/env bash
# lintian on every package: no error. Warnings are shown, not failed on.
# Usage: lintian_test.sh <package folder>
set -euo pipefail
debs=$1
# shellcheck source=../prerequisite.sh
source "$(dirname "$0")/../prerequisite.sh"
require_commands lintian:lintian
shopt -s nullglob
packages=("$debs"/*.deb)
[ ${#packages[@]} -gt 0 ] || { echo "FAILED: no packages in $debs" >&2; exit 1; }
lintian --fail-on error --tag-display-limit 0 "${packages[@]}"
echo "lintian: no errors in ${#packages[@]} packages"
