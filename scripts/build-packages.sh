#!/usr/bin/env bash
# Builds the Debian packages into build-packages/debs/: the Windows programs cross-built into
# build-win/, the Linux programs built in build-packages/ (Release, with Debian's hardening build
# flags), all packaged there by CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
scripts/build-windows.sh build-win

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B build-packages -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_WINDOWS_BUILD_DIR="$PWD/build-win" \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-packages
rm -rf build-packages/debs
cpack --config build-packages/CPackConfig.cmake -B build-packages/debs
ls -l build-packages/debs/*.deb
