#!/usr/bin/env bash
# The store on PostgreSQL beside the SQLite file, in one run on the same 100,000 assignments:
#  1. one TessarySvr on each: getall and drivebyuser (without a directory and with the directory file)
#     at several numbers of concurrent clients; the ratio is PostgreSQL's requests/s over SQLite's;
#  2. getall of the whole store on PostgreSQL beside the psql program printing the same rows (the same
#     columns in the same order), and the same for SQLite and the sqlite3 program;
#  3. logon lookups against two TessarySvr on one PostgreSQL database, each in a network namespace of
#     its own with a load tool of its own, the two rates added, beside one such server with all the
#     clients.
#
#   bench/postgres-store.sh            the full run (a few minutes)
#   bench/postgres-store.sh --quick    fewer levels and requests, to check that everything works
#
# The rows are seeded once into a SQLite file (bench/seed_store.cpp, passwords sealed) and copied
# byte for byte into PostgreSQL; every server reads the same key file. PostgreSQL runs from a
# temporary folder as the account nobody, with durable commits, reached by every server through its
# Unix socket (no TCP: the servers sit in network namespaces of their own), on the same cores as the
# servers and the load tools.
#
# Builds into build-bench/ (Release). Everything runs inside a private network namespace; needs root
# for it (the script asks sudo otherwise). bench/run.sh runs this script at its end.
# Nothing is asserted on time: the figures depend on the machine and on whatever else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench

if [ -z "${TESSARY_BENCH_INSIDE:-}" ]; then
  scripts/install-deps.sh all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target TessarySvr tessary_load_tool tessary_seed_store
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  exec $sudo env TESSARY_BENCH_INSIDE=1 unshare --net "$0" "$@"
fi

ip link set lo up
echo "Machine: $(nproc) cores; load before the run:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"

levels=(1 8 32 128)
getall_levels=(1 8 32)
getall_requests=32
drive_requests=20000
max_seconds=20
pair_levels=(8 32)  # clients in all, halved between the two servers
if [ "${1:-}" = "--quick" ]; then
  levels=(1 8)
  getall_levels=(1 8)
  getall_requests=8
  drive_requests=500
  max_seconds=5
  pair_levels=(8)
fi

pg_bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -1)
[ -x "$pg_bin/initdb" ] || { echo "PostgreSQL's initdb is not installed (scripts/install-deps.sh)" >&2; exit 1; }

port=2560
work=$(mktemp -d /tmp/tessary-pg-bench-XXXXXX)
chmod 755 "$work"
pg_dir="$work/postgres"
server_pids=()
source bench/common.sh
stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do stop_pid "$pid"; done
  server_pids=()
}
as_postgres() { runuser -u nobody -- "$@"; }
cleanup() {
  stop_servers
  [ -f "$pg_dir/data/postmaster.pid" ] && as_postgres "$pg_bin/pg_ctl" stop --mode=fast --pgdata="$pg_dir/data" \
    >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# in_network <pid> <command...>: runs the command in the network namespace of process <pid>.
in_network() {
  local pid=$1
  shift
  nsenter --net="/proc/$pid/ns/net" "$@"
}
wait_for_server() {  # <pid>: until TessarySvr <pid> accepts on its port, at most 10 s
  for _ in $(seq 100); do
    in_network "$1" bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "TessarySvr $1 never listened" >&2
  return 1
}

echo "Seeding 100,000 assignments..."
seed_template
build_dir=$PWD/$build
cat >"$work/file-directory.conf" <<EOF
[directory]
backend=file
domain=BENCH
file=directory.txt
EOF

echo "Starting PostgreSQL ($("$pg_bin/postgres" --version))..."
mkdir -p "$pg_dir"
chown nobody:nogroup "$pg_dir"
chmod 711 "$pg_dir"
as_postgres "$pg_bin/initdb" --pgdata="$pg_dir/data" --username=tessary --auth=trust --encoding=UTF8 \
  --locale=C.UTF-8 >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
as_postgres "$pg_bin/pg_ctl" start --wait --pgdata="$pg_dir/data" --log="$pg_dir/server.log" \
  --options="-c listen_addresses='' -c unix_socket_directories='$pg_dir' -c fsync=on -c max_connections=200" \
  >/dev/null
pg_address="postgresql:///tessary?host=$pg_dir&user=tessary"
psql_() { psql -X -q -v ON_ERROR_STOP=1 "$pg_address" "$@"; }
psql -X -q "postgresql:///postgres?host=$pg_dir&user=tessary" -c "CREATE DATABASE tessary"

# start_server <name> <store setting> [<directory settings>]: TessarySvr in a network namespace of
# its own, on a folder of its own holding the template's key (and, for SQLite, a copy of its file).
start_server() {
  local folder="$work/server-$1"
  mkdir "$folder"
  cp -p "$work/template/netdrivebd.key" "$folder/"
  [ -n "$2" ] || cp -p "$work/template/netdrivebd.db3" "$folder/"
  printf '[server]\nstore = %s\n' "$2" >"$folder/server.conf"
  cp "$work/directory.txt" "$folder/"
  # shellcheck disable=SC2016 # $0 is the inner shell's
  TESSARY_SYSTEM_DIR="$folder/" TESSARY_SERVER_CONF="$folder/server.conf" \
    TESSARY_DIRECTORY_CONF="${3:-$work/no-directory.conf}" \
    unshare --net bash -c 'ip link set lo up && exec "$0"' "$build_dir/server/TessarySvr" >"$folder/stdout.txt" &
  server_pids+=($!)
  wait_for_server "$!"
}

# The schema, made by the server itself; then the SQLite file's rows, ids and sealed passwords as
# they stand (NULL kept apart from empty text), the id sequence moved past them, and the statistics
# a running database keeps by itself.
start_server schema "$pg_address"
stop_servers
sqlite3 -csv -cmd '.nullvalue \N' "$work/template/netdrivebd.db3" "SELECT * FROM tlbNetDrive ORDER BY netdriveid" |
  psql_ -c "\\copy tlbNetDrive FROM STDIN WITH (FORMAT csv, NULL '\\N')"
psql_ -c "SELECT setval(pg_get_serial_sequence('tlbnetdrive', 'netdriveid'), max(netdriveid)) FROM tlbNetDrive" \
  -c "VACUUM ANALYZE tlbNetDrive" >/dev/null
echo "Rows: SQLite $(sqlite3 "$work/template/netdrivebd.db3" "SELECT count(*) FROM tlbNetDrive"), PostgreSQL" \
  "$(psql_ -At -c "SELECT count(*) FROM tlbNetDrive")"

# load <server pid> <path> <clients> <requests> [<vary>]: one load run from inside the server's
# network; prints its figures line.
load() {
  in_network "$1" "$build/bench/tessary_load_tool" --port "$port" --path "$2" --connections "$3" --requests "$4" \
    --seconds "$max_seconds" --vary "${5:-0}" --source spread
}

results="$work/results.txt"
: >"$results"
programs="$work/programs.txt"
: >"$programs"

# One server on each store, every endpoint and level; the getall answers of both compared byte for byte.
for store in sqlite postgresql; do
  setting=""
  [ "$store" = sqlite ] || setting=$pg_address
  echo "TessarySvr on $store:"
  start_server "getall-$store" "$setting"
  pid=${server_pids[0]}
  in_network "$pid" curl -sS -o "$work/getall-$store.html" "http://127.0.0.1:$port/getall.html"
  if [ "$store" = sqlite ]; then
    echo "sqlite3 $(best_ms sqlite3 "$work/template/netdrivebd.db3" "$active_rows_sql")" >>"$programs"
  else
    echo "psql $(best_ms psql_ -At -c "$active_rows_sql")" >>"$programs"
  fi
  for clients in "${getall_levels[@]}"; do
    echo "  getall, $clients clients"
    echo "getall none $clients $store $(load "$pid" /getall.html "$clients" "$getall_requests")" >>"$results"
  done
  stop_servers
  for directory in none file; do
    conf=""
    vary=30000
    if [ "$directory" = file ]; then
      conf=$work/file-directory.conf
      vary=1000
    fi
    start_server "drivebyuser-$directory-$store" "$setting" "$conf"
    for clients in "${levels[@]}"; do
      echo "  drivebyuser ($directory directory), $clients clients"
      echo "drivebyuser $directory $clients $store $(load "${server_pids[0]}" '/drivebyuser.html?username=user{}' \
        "$clients" "$drive_requests" "$vary")" >>"$results"
    done
    stop_servers
  done
done
if cmp -s "$work/getall-sqlite.html" "$work/getall-postgresql.html"; then
  getall_same="the same $(wc -c <"$work/getall-sqlite.html") bytes from both stores"
else
  getall_same="DIFFERENT answers from the two stores"
fi

# One server, then two, on PostgreSQL: logon lookups with the directory file (a user's own rows and
# five groups' rows), each server's load tool in its own network; the rates added.
pair_results="$work/pair.txt"
: >"$pair_results"
path='/drivebyuser.html?username=user{}'
for clients in "${pair_levels[@]}"; do
  echo "Logon lookups on PostgreSQL, $clients clients: one server"
  start_server "one-$clients" "$pg_address" "$work/file-directory.conf"
  echo "one $clients $(load "${server_pids[0]}" "$path" "$clients" "$drive_requests" 1000)" >>"$pair_results"
  stop_servers
  echo "Logon lookups on PostgreSQL, $clients clients: two servers, $((clients / 2)) each"
  start_server "first-$clients" "$pg_address" "$work/file-directory.conf"
  start_server "second-$clients" "$pg_address" "$work/file-directory.conf"
  load "${server_pids[0]}" "$path" $((clients / 2)) "$drive_requests" 1000 >"$work/first.txt" &
  first_load=$!
  load "${server_pids[1]}" "$path" $((clients / 2)) "$drive_requests" 1000 >"$work/second.txt"
  wait "$first_load"
  echo "two-first $clients $(cat "$work/first.txt")" >>"$pair_results"
  echo "two-second $clients $(cat "$work/second.txt")" >>"$pair_results"
  stop_servers
done

echo
echo "One TessarySvr on each store (requests/s, latency in ms); ratio: PostgreSQL over SQLite"
printf '%-12s %-5s %7s | %9s %8s %8s %6s | %9s %8s %8s %6s | %6s\n' endpoint dir clients 'sqlite/s' p50_ms p99_ms \
  failed 'pg/s' p50_ms p99_ms failed ratio
while read -r label directory clients store rest; do
  [ "$store" = sqlite ] || continue
  sqlite=$rest
  pg=$(grep "^$label $directory $clients postgresql " "$results" | cut -d' ' -f5-)
  printf '%-12s %-5s %7s | %9s %8s %8s %6s | %9s %8s %8s %6s | %6s\n' "$label" "$directory" "$clients" \
    "$(field rps "$sqlite")" "$(field p50_ms "$sqlite")" "$(field p99_ms "$sqlite")" "$(field failed "$sqlite")" \
    "$(field rps "$pg")" "$(field p50_ms "$pg")" "$(field p99_ms "$pg")" "$(field failed "$pg")" \
    "$(ratio "$(field rps "$pg")" "$(field rps "$sqlite")")"
done <"$results"
echo "(goal for drivebyuser: ratio at least 0.5)"
echo
echo "getall of the whole store, 1 client, p50 ($getall_same):"
for store in sqlite postgresql; do
  program=$([ "$store" = sqlite ] && echo sqlite3 || echo psql)
  program_ms=$(grep "^$program " "$programs" | cut -d' ' -f2)
  getall_ms=$(field p50_ms "$(grep "^getall none 1 $store " "$results")")
  echo "  $store: TessarySvr $getall_ms ms; the $program program printing the same rows, best of 5: $program_ms ms" \
    "(ratio $(ratio "$getall_ms" "$program_ms"); goal at most 2)"
done
echo
echo "Logon lookups (directory file) on one PostgreSQL database, each server in its own network with its own load tool:"
for clients in "${pair_levels[@]}"; do
  one=$(grep "^one $clients " "$pair_results" | cut -d' ' -f3-)
  first=$(grep "^two-first $clients " "$pair_results" | cut -d' ' -f3-)
  second=$(grep "^two-second $clients " "$pair_results" | cut -d' ' -f3-)
  two_rps=$(awk -v a="$(field rps "$first")" -v b="$(field rps "$second")" 'BEGIN { printf "%.1f", a + b }')
  echo "  $clients clients: one server $(field rps "$one") req/s (p99 $(field p99_ms "$one") ms, failed" \
    "$(field failed "$one")); two servers $two_rps req/s ($(field rps "$first") + $(field rps "$second"), p99" \
    "$(field p99_ms "$first") and $(field p99_ms "$second") ms, failed $(field failed "$first") and" \
    "$(field failed "$second")); ratio $(ratio "$two_rps" "$(field rps "$one")") (goal above 1)"
done
echo "Load after the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min; other work on the machine skews the figures)"
