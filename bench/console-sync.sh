#!/usr/bin/env bash
# Measures the console's full synchronisation with 100,000 assignments (30,000 users with 3 drives,
# 5,000 groups with 2): TessaryManager's window offscreen, from the request to the tree, the table
# and the views filled, beside the same getall fetched alone by curl in the same run, and the
# console's peak memory.
#
#   bench/console-sync.sh [runs]     (default 5 runs of each)
#
# Builds into build-bench/ (Release). TessarySvr runs inside a private network namespace on its fixed
# port 2560; needs root for that namespace (the script asks sudo for it otherwise). Nothing is
# asserted: the figures depend on the machine and on whatever else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
runs=${1:-5}

if [ -z "${TESSARY_BENCH_INSIDE:-}" ]; then
  scripts/install-deps.sh all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target TessarySvr tessary_seed_store tessary_console_sync_bench
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  exec $sudo env TESSARY_BENCH_INSIDE=1 unshare --net "$0" "$@"
fi

ip link set lo up
echo "Machine: $(nproc) cores; load before the run:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
# On a memory file system when there is one: the seeder commits every row.
work_parent=/dev/shm
[ -d "$work_parent" ] || work_parent=/tmp
work=$(mktemp -d "$work_parent/tessary-console-bench-XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "Seeding 100,000 assignments..."
"$build/bench/tessary_seed_store" "$work/"
TESSARY_SYSTEM_DIR="$work/" TESSARY_DIRECTORY_CONF="$work/no-directory.conf" "$build/server/TessarySvr" &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null && break
  sleep 0.1
done

echo "getall fetched alone by curl:"
for run in $(seq "$runs"); do
  curl -s -o "$work/getall.txt" -w "run $run: %{time_total} s, %{size_download} bytes\n" \
    http://127.0.0.1:2560/getall.html
done
echo "The console's core alone (request, reading, table and tree content):"
QT_QPA_PLATFORM=offscreen "$build/bench/tessary_console_sync_bench" core "$runs"
echo "TessaryManager's full synchronisation, window offscreen, as the program runs it:"
QT_QPA_PLATFORM=offscreen "$build/bench/tessary_console_sync_bench" window "$runs"
