#!/usr/bin/env bash
# The tests under the sanitizers, each kind in a build folder of its own (GCC):
#   asan   everything built with AddressSanitizer (LeakSanitizer included) and UBSan; the whole
#          suite but the Wine tests and the packages (their Windows programs are not instrumented)
#   tsan   the server built with ThreadSanitizer; its tests: store, HTTP, directory, program
#
#   sanitize.sh [asan|tsan]...   both by default
#
# Programs that the tests start (TessarySvr, TessaryCli) are instrumented too; their reports go to
# files that this script checks, since a report in a child process does not fail the test that
# started it. Exit status 1 when a test failed or any sanitizer reported something.
#
# Two more builds and tests several times slower: too slow for every CI run. Run it after changes
# to threads, memory handling or parsing, and before a release.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

status=0
for kind in "${kinds[@]}"; do
  build="build-$kind"
  reports="$PWD/$build/sanitizer-reports"
  case "$kind" in
    asan)
      flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      targets=(all)
      # Left out: the Wine tests and the packages, which carry the Windows build those make; and
      # the test that runs the process out of file descriptors: UBSan probes an object's memory
      # through a pipe before it checks its type, and without a spare descriptor it reports every
      # object as invalid.
      tests=(-E 'wine_|^packages_|_NOT_BUILT|OutOfDescriptors')
      ;;
    tsan)
      flags="-fsanitize=thread -fno-omit-frame-pointer"
      targets=(TessarySvr tessary_server_store_tests tessary_http_tests tessary_directory_tests
        tessary_server_program_tests)
      # Left out besides the test programs this build does not make: the tests that run other
      # parts' programs (Windows builds, packages, the help file, the console's and setup's windows).
      tests=(-E '_NOT_BUILT|^wine_|^packages_|^help_file$|^tessary_(console|setup)_')
      ;;
    *) echo "usage: $0 [asan|tsan]..." >&2; exit 2 ;;
  esac
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" --target "${targets[@]}"
  rm -rf "$reports"
  mkdir -p "$reports"
  options="log_path=$reports/report:abort_on_error=0"
  if ! ASAN_OPTIONS="$options:detect_leaks=1" UBSAN_OPTIONS="$options:print_stacktrace=1" \
      TSAN_OPTIONS="$options:second_deadlock_stack=1" \
      ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 "${tests[@]}"; then
    echo "$kind: tests failed" >&2
    status=1
  fi
  if compgen -G "$reports/report*" >/dev/null; then
    echo "$kind: sanitizer reports in $reports:" >&2
    head -n 60 "$reports"/report* >&2
    status=1
  else
    echo "$kind: no sanitizer report"
  fi
done
exit $status
