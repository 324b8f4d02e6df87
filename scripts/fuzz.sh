#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, with ASan and UBSan) into build-fuzz/ and runs each one in
# turn, starting from its seeds in fuzz/corpus/<harness>/.
#
#   fuzz.sh [seconds] [harness...]     each harness for `seconds` (default 600), all harnesses by default
#   FUZZ_RUNS=N fuzz.sh ...            stop a harness after N executions (the time limit still holds)
#
# What a run learns is kept in build-fuzz/corpus/<harness>/ for the next run; the committed seeds stay
# as they are. An input that crashes, leaks or breaks a harness's property goes to
# build-fuzz/findings/<harness>/ and makes the exit status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
[ $# -gt 0 ] && shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(http_request_fuzzer ini_file_fuzzer file_directory_fuzzer drive_list_fuzzer export_file_fuzzer
  connection_admission_fuzzer)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target "${harnesses[@]}" >/dev/null

runs=()
[ -n "${FUZZ_RUNS:-}" ] && runs=("-runs=$FUZZ_RUNS")
status=0
for harness in "${harnesses[@]}"; do
  work="build-fuzz/corpus/$harness"
  findings="build-fuzz/findings/$harness"
  log="build-fuzz/$harness.log"
  mkdir -p "$work" "$findings"
  if "build-fuzz/fuzz/$harness" -max_total_time="$seconds" "${runs[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "fuzz/corpus/$harness" >"$log" 2>&1; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$harness: no finding in $executions executions"
  else
    echo "$harness: FINDING (log: $log, input: $findings/)" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
done
exit $status
