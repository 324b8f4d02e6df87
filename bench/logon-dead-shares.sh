#!/usr/bin/env bash
# A logon with 3 shares whose server is down and 3 whose server answers: TessaryCli beside a plain
# client that connects each share in turn and waits for the system's own time-out (the TCP connect
# that an SMB mount starts with, blocking, with the system's default retries), in the same run.
#
#   bench/logon-dead-shares.sh [runs]     (default 3 runs of TessaryCli, 1 of the plain client)
#
# Builds into build-bench/ (Release). Everything runs inside a private network namespace: the live
# shares listen on port 445 of 127.0.0.11 to 127.0.0.13; the dead ones (127.0.0.21 to 127.0.0.23) have
# a full queue that is never taken from, so the system drops every connection request there without a
# word, as with a switched-off server (bench/share_servers.cpp). Needs root for that namespace (the
# script asks sudo for it otherwise).
# Nothing is asserted: the figures depend on the machine and on whatever else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
runs=${1:-3}

if [ -z "${TESSARY_BENCH_INSIDE:-}" ]; then
  scripts/install-deps.sh all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target TessarySvr TessaryCli tessary_bench_shares
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  exec $sudo env TESSARY_BENCH_INSIDE=1 unshare --net "$0" "$@"
fi

ip link set lo up
echo "Machine: $(nproc) cores; load before the run:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /');" \
  "TCP connection attempts give up after $(cat /proc/sys/net/ipv4/tcp_syn_retries) retries (the system's default)"

work=$(mktemp -d /tmp/tessary-logon-bench-XXXXXX)
server_pid=""
shares_pid=""
stop_pid() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop_pid "$server_pid"
  stop_pid "$shares_pid"
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() {  # <address> <port>: until something accepts there, at most 10 s
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on $1:$2" >&2
  return 1
}

mkdir -p "$work/system" "$work/drives"
"$build/bench/tessary_bench_shares" live=127.0.0.11,127.0.0.12,127.0.0.13 dead=127.0.0.21,127.0.0.22,127.0.0.23 \
  >"$work/shares" &
shares_pid=$!
TESSARY_SYSTEM_DIR="$work/system/" TESSARY_DIRECTORY_CONF="$work/no-directory.conf" "$build/server/TessarySvr" \
  >/dev/null &
server_pid=$!
wait_for 127.0.0.1 2560
for _ in $(seq 100); do grep -qs listening "$work/shares" && break; sleep 0.1; done
grep -qs listening "$work/shares" || { echo "the share servers did not start" >&2; exit 1; }

user=$(id -un | tr 'A-Z' 'a-z')
shares=("K \\\\127.0.0.11\\k" "L \\\\127.0.0.21\\l" "M \\\\127.0.0.12\\m" "N \\\\127.0.0.22\\n"
  "O \\\\127.0.0.13\\o" "P \\\\127.0.0.23\\p")
for entry in "${shares[@]}"; do
  read -r letter path <<<"$entry"
  answer=$(curl -sS -G http://127.0.0.1:2560/adddrive.html --data-urlencode tipo=0 --data-urlencode "username=$user" \
    --data-urlencode "groupname=$user" --data-urlencode "letra=$letter" --data-urlencode "ruta=$path" \
    --data-urlencode ouser=0 --data-urlencode ousername= --data-urlencode ouserpass=)
  [ "$answer" = "OKRWBGU9497|JTI-PJ" ] || { echo "adddrive $letter answered '$answer'" >&2; exit 1; }
done
expected="K: \\\\127.0.0.11\\k
M: \\\\127.0.0.12\\m
O: \\\\127.0.0.13\\o"

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

echo "TessaryCli 127.0.0.1 (probe 1.5 s, run budget 10 s), $runs runs:"
tessary_runs=()
for run in $(seq "$runs"); do
  rm -f "$work/drives/connections"
  started=$(date +%s%N)
  TESSARY_DRIVES_DIR="$work/drives" "$build/client/TessaryCli" 127.0.0.1
  took=$(ms_since "$started")
  tessary_runs+=("$took")
  connected=$(cat "$work/drives/connections" 2>/dev/null || true)
  [ "$connected" = "$expected" ] || echo "  run $run connected other drives than the live ones: $connected" >&2
  echo "  run $run: $took ms, connected $(wc -l <"$work/drives/connections") of 6 drives"
done

echo "A plain client: each share in turn, a blocking connect with the system's time-out (one run):"
rm -f "$work/plain-connections"
started=$(date +%s%N)
for entry in "${shares[@]}"; do
  read -r letter path <<<"$entry"
  host=${path#\\\\}
  host=${host%%\\*}
  share_started=$(date +%s%N)
  if (exec 3<>"/dev/tcp/$host/445") 2>/dev/null; then
    echo "$letter: $path" >>"$work/plain-connections"
    echo "  $letter: $path connected after $(ms_since "$share_started") ms"
  else
    echo "  $letter: $path failed after $(ms_since "$share_started") ms"
  fi
done
plain_ms=$(ms_since "$started")

echo
printf '%-44s %10s %10s\n' "logon, 3 dead + 3 live shares" "best_ms" "worst_ms"
sorted=$(printf '%s\n' "${tessary_runs[@]}" | sort -n)
printf '%-44s %10s %10s\n' "TessaryCli (goal: at most 2000 ms)" "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")"
printf '%-44s %10s %10s\n' "plain client, one share after the other" "$plain_ms" "$plain_ms"
echo "Load after the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
