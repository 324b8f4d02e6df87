#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-win/ (or the folder given as the first
# argument) and checks that TessaryCli.exe, TessarySvr.exe and TessaryManager.exe need no DLL beyond
# Windows' own and carry no debug sections, and that TessaryManager.exe stays within 1.5 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-win}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build_dir" -j2

# Windows' own DLLs; anything else (libstdc++-6.dll, libwinpthread-1.dll, ...) would be missing on a
# workstation. The server's winsqlite3.dll is Windows' own too, and delay-loaded: it is not listed.
# The console's HTML Help viewer is Windows' hhctrl.ocx.
system_dlls='^((activeds|advapi32|comctl32|comdlg32|crypt32|gdi32|kernel32|mpr|msvcrt|mswsock|ole32|oleaut32|secur32|shell32|user32|wininet|ws2_32)\.dll|hhctrl\.ocx)$'
for program in client/TessaryCli.exe server/TessarySvr.exe console/win32/TessaryManager.exe; do
  foreign=$(x86_64-w64-mingw32-objdump -p "$build_dir/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' \
    | grep -Ev "$system_dlls" || true)
  if [ -n "$foreign" ]; then
    echo "$build_dir/$program needs DLLs that Windows does not have: $foreign" >&2
    exit 1
  fi
  # A release build is stripped (cmake/TessaryCompileOptions.cmake).
  if x86_64-w64-mingw32-objdump -h "$build_dir/$program" | grep -q ' \.debug_'; then
    echo "$build_dir/$program still has debug sections" >&2
    exit 1
  fi
  echo "built $build_dir/$program"
done

# TessaryManager.exe: at most 1.5 MB.
console_limit=1572864
console_size=$(stat -c %s "$build_dir/console/win32/TessaryManager.exe")
if [ "$console_size" -gt "$console_limit" ]; then
  echo "$build_dir/console/win32/TessaryManager.exe is $console_size bytes, more than $console_limit" >&2
  exit 1
fi
echo "$build_dir/console/win32/TessaryManager.exe: $console_size bytes (at most $console_limit)"
