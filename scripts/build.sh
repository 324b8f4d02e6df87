#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments and what they need, or, without
# arguments, every Linux program and test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build ${1:+--target "$@"}
