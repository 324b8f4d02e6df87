#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-win/ (or the folder given as the first
# argument) and checks that TessaryCli.exe needs no DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-win}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build_dir" -j2

# Windows' own DLLs; anything else (libstdc++-6.dll, libwinpthread-1.dll, ...) would be missing on a
# workstation.
system_dlls='^(advapi32|kernel32|mpr|msvcrt|user32|wininet)\.dll$'
client="$build_dir/client/TessaryCli.exe"
foreign=$(x86_64-w64-mingw32-objdump -p "$client" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' \
  | grep -Ev "$system_dlls" || true)
if [ -n "$foreign" ]; then
  echo "$client needs DLLs that Windows does not have: $foreign" >&2
  exit 1
fi
echo "built $client"
