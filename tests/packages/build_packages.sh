#!/usr/bin/env bash
# Builds the Debian packages of a build tree with CPack into a folder emptied first.
# Usage: build_packages.sh <cpack> <build tree> <package folder>
set -euo pipefail
cpack=$1 build_dir=$2 out_dir=$3
# shellcheck source=../prerequisite.sh
source "$(dirname "$0")/../prerequisite.sh"
require_commands dpkg-shlibdeps:dpkg-dev file:file gzip:gzip
rm -rf "$out_dir"
"$cpack" --config "$build_dir/CPackConfig.cmake" -B "$out_dir"
