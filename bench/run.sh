#!/usr/bin/env bash
# Measures TessarySvr under load and prints a table: getall, drivebyuser and adddrive against a store
# of 100,000 assignments at several numbers of concurrent clients, one request per connection, with
# the server's peak memory at each level; beside each, nginx serving a static body of the same size
# with keep-alive off, as the reference, and beside getall the sqlite3 program reading the same
# rows. drivebyuser is measured again with the file directory and with a real slapd, users in 5
# groups each; then under hostile load (one address holding 1,000 idle or slow connections while 16
# getall requests run); then logon lookups beside logon reports (/logonreport.html, each from an
# address of its own, as machines logging on send them), against each alone; then the drive
# resolution alone, in-process (bench/drivebyuser_directory.cpp); then drivebyuser with
# logon_auth = negotiate beside none and an administrative request's added time, against a real
# KDC (bench/negotiate_requests.cpp).
#
# Then a logon with 3 dead and 3 live shares (bench/logon-dead-shares.sh); last, the store on
# PostgreSQL beside the SQLite file, and two servers on one PostgreSQL database (bench/postgres-store.sh).
#
#   bench/run.sh            the full run (a few minutes)
#   bench/run.sh --quick    fewer levels and requests, to check that everything works
#
# Builds into build-bench/ (Release). Everything runs inside a private network namespace: the
# servers listen on its loopback only (TessarySvr on its fixed port 2560), and no other program on
# the machine sees the load. Needs root for that namespace (the script asks sudo for it otherwise).
# Nothing is asserted on time: the figures depend on the machine and on whatever else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench

if [ -z "${TESSARY_BENCH_INSIDE:-}" ]; then
  scripts/install-deps.sh all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target TessarySvr tessary_load_tool tessary_seed_store \
    tessary_bench_slapd drivebyuser_directory tessary_hostile_clients TessaryCli tessary_bench_shares \
    tessary_negotiate_bench
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  exec $sudo env TESSARY_BENCH_INSIDE=1 unshare --net "$0" "$@"
fi

ip link set lo up
echo "Machine: $(nproc) cores; load before the run:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"

# Concurrent clients per run, and how many requests a run makes (it also ends after max_seconds).
# getall answers the whole store (about 6 MB) and takes a large part of a second even alone, so it
# runs fewer requests, and not at 128 clients, whose answers would only wait behind one another.
levels=(1 8 32 128)
getall_levels=(1 8 32)
getall_requests=32
drive_requests=20000
add_requests=5000
max_seconds=20
if [ "${1:-}" = "--quick" ]; then
  levels=(1 8)
  getall_levels=(1 8)
  getall_requests=8
  drive_requests=500
  add_requests=200
  max_seconds=5
fi

tessary_port=2560
nginx_port=8080
work=$(mktemp -d /tmp/tessary-bench-XXXXXX)
chmod 755 "$work"  # nginx's workers run as nobody and read the bodies from here
server_pid=""
nginx_pid=""
slapd_pid=""
source bench/common.sh
cleanup() {
  stop_pid "$server_pid"
  stop_pid "$nginx_pid"
  stop_pid "$slapd_pid"
  rm -rf "$work"
}
trap cleanup EXIT

wait_for_port() {  # <port>: until something accepts there, at most 10 s
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# The store: seeded once, then copied for each server start so that every endpoint starts from the
# same 100,000 rows.
echo "Seeding 100,000 assignments..."
seed_template

# Starts TessarySvr on a fresh copy of the store; $1 names the run, $2 (optional) is the directory
# settings file.
start_tessary() {
  local folder="$work/server-$1"
  mkdir "$folder"
  cp -p "$work/template/"* "$folder/"
  TESSARY_SYSTEM_DIR="$folder/" TESSARY_DIRECTORY_CONF="${2:-$work/no-directory.conf}" \
    "$build/server/TessarySvr" &
  server_pid=$!
  wait_for_port "$tessary_port"
}
# TessarySvr's peak resident memory in MiB since it started or since reset_peak_memory.
peak_memory() {
  echo $(($(awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status") / 1024))
}
reset_peak_memory() {
  echo 5 >"/proc/$server_pid/clear_refs"
}
# Stops TessarySvr and prints its peak resident memory in MiB.
stop_tessary() {
  local peak
  peak=$(peak_memory)
  stop_pid "$server_pid"
  server_pid=""
  echo "$peak"
}

# nginx, serving under the endpoint's own path a file holding the body TessarySvr gave for it.
mkdir -p "$work/nginx/www" "$work/nginx/temp"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  default_type text/plain;
  client_body_temp_path $work/nginx/temp;
  proxy_temp_path $work/nginx/temp;
  fastcgi_temp_path $work/nginx/temp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/www;
  }
}
EOF
/usr/sbin/nginx -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
wait_for_port "$nginx_port"

results="$work/results.txt"
memory="$work/memory.txt"
: >"$results"
: >"$memory"

# load <port> <path> <clients> <requests> [<vary>] [<source address>]: one load run; prints its
# figures line. Without a source address each client connects from a loopback address of its own,
# as clients on different machines would (the server gives one address a share of its connections).
load() {
  "$build/bench/tessary_load_tool" --port "$1" --path "$2" --connections "$3" --requests "$4" \
    --seconds "$max_seconds" --vary "${5:-0}" --source "${6:-spread}"
}

# measure <endpoint label> <directory label> <Tessary path> <requests> <vary> <static file> <levels...>:
# each level against TessarySvr (running) and against nginx serving the static file.
measure() {
  local label=$1 directory=$2 path=$3 requests=$4 vary=$5 static=$6 clients tessary reference
  shift 6
  for clients in "$@"; do
    echo "  $label ($directory), $clients clients, up to $requests requests"
    reset_peak_memory
    tessary="$(load "$tessary_port" "$path" "$clients" "$requests" "$vary") peak_mib=$(peak_memory)"
    reference=$(load "$nginx_port" "/$static" "$clients" "$requests")
    echo "$label $directory $clients $tessary | $reference" >>"$results"
  done
}

# The body TessarySvr gives for `path`, saved as the static file nginx serves for it.
save_body() {  # <path> <static file>
  curl -sS -o "$work/nginx/www/$2" "http://127.0.0.1:$tessary_port$1"
}

echo "TessarySvr without a directory:"
for endpoint in getall drivebyuser adddrive; do
  start_tessary "$endpoint"
  case $endpoint in
    getall)
      save_body /getall.html getall.html
      # The sqlite3 program printing the same rows, timed right before getall's runs, so that both
      # meet the same load from whatever else the machine is doing.
      sqlite_ms=$(best_ms sqlite3 "$work/template/netdrivebd.db3" "$active_rows_sql")
      measure getall none /getall.html "$getall_requests" 0 getall.html "${getall_levels[@]}" ;;
    drivebyuser)
      save_body '/drivebyuser.html?username=user1' drivebyuser.html
      measure drivebyuser none '/drivebyuser.html?username=user{}' "$drive_requests" 30000 drivebyuser.html \
        "${levels[@]}" ;;
    adddrive)
      path='/adddrive.html?tipo=0&username=newuser&groupname=newuser&letra=K&ruta=%5C%5Cfs9%5Cnew&ouser=0'
      printf 'OKRWBGU9497|JTI-PJ' >"$work/nginx/www/adddrive.html"
      measure adddrive none "$path" "$add_requests" 0 adddrive.html "${levels[@]}" ;;
  esac
  echo "$endpoint none $(stop_tessary)" >>"$memory"
done

# Logon lookups from one address beside hostile clients on others, their p99 beside the same lookups
# with nothing else running: one address holding 1,000 connections that never complete a request
# (silent, or one byte a second; reopened as soon as the server closes them) while a third runs 16
# getall requests at a time; 2,000 connections opened and closed as fast as possible from one
# address; 200 addresses holding 10 silent connections each; 200 addresses churning 10 each.
echo "TessarySvr under hostile load:"
hostile_runs="$work/hostile.txt"
: >"$hostile_runs"
start_tessary hostile
logon_path='/drivebyuser.html?username=user{}'
reset_peak_memory
echo "unloaded $(load "$tessary_port" "$logon_path" 1 "$drive_requests" 30000 127.0.0.4)" >>"$hostile_runs"
hostile_modes=(
  "idle|--connections 1000|getall"
  "slow|--connections 1000 --slow|getall"
  "churn|--connections 2000 --churn|"
  "idle-200x10|--addresses 200 --connections 10|"
  "churn-200x10|--addresses 200 --connections 10 --churn|"
)
for entry in "${hostile_modes[@]}"; do
  IFS='|' read -r mode hostile_options with_getall <<<"$entry"
  echo "  logon lookups beside hostile clients: $mode${with_getall:+ and 16 getall requests}"
  # shellcheck disable=SC2086 # the options are words
  "$build/bench/tessary_hostile_clients" --port "$tessary_port" --source 127.5.0.1 $hostile_options \
    --seconds $((max_seconds + 10)) >/dev/null &
  hostile_pid=$!
  if [ -n "$with_getall" ]; then
    load "$tessary_port" /getall.html 16 100000 0 127.0.0.3 >"$work/hostile-getall.txt" &
    getall_pid=$!
  fi
  sleep 3
  echo "$mode $(load "$tessary_port" "$logon_path" 1 "$drive_requests" 30000 127.0.0.4)" >>"$hostile_runs"
  if [ -n "$with_getall" ]; then
    wait "$getall_pid" || true
    echo "$mode-getall $(cat "$work/hostile-getall.txt")" >>"$hostile_runs"
  fi
  wait "$hostile_pid" || true
done
echo "hostile none $(stop_tessary)" >>"$memory"

# Logon lookups (1 client) and logon reports (every report from an address of its own, as machines
# logging on send them, so the per-address limit never answers for the store): the reports' own rate
# at 8 clients; then the lookups alone, beside 1 report client (a report for each logon, as in a
# logon storm), beside 8 (reports flat out), and alone again, so that a change of the machine's load
# during the run shows. The reports beside the lookups run until the time limit. Each report names
# one of 30,000 users and two drives.
echo "TessarySvr with logon reports:"
report_runs="$work/reports.txt"
: >"$report_runs"
start_tessary reports
report_path='/logonreport.html?username=user{}&machine=PC01&letra=K&ruta=%5C%5Cfs1%5Chome&result=connected&code=0'
report_path+='&letra=L&ruta=%5C%5Cfs2%5Cdead&result=unreachable&code=0'
echo "  reports alone, 8 clients"
echo "reports-8 $(load "$tessary_port" "$report_path" 8 "$drive_requests" 30000 each)" >>"$report_runs"
for reporters in 0 1 8 0; do
  if [ "$reporters" -eq 0 ]; then
    echo "  logon lookups alone"
    echo "lookups-alone $(load "$tessary_port" "$logon_path" 1 "$drive_requests" 30000 127.0.0.4)" >>"$report_runs"
    continue
  fi
  echo "  logon lookups beside $reporters report client(s)"
  load "$tessary_port" "$report_path" "$reporters" $((drive_requests * 10)) 30000 each >"$work/reports-beside.txt" &
  reports_pid=$!
  sleep 1
  echo "lookups-beside-$reporters $(load "$tessary_port" "$logon_path" 1 "$drive_requests" 30000 127.0.0.4)" \
    >>"$report_runs"
  wait "$reports_pid" || true
  echo "reports-beside-$reporters $(cat "$work/reports-beside.txt")" >>"$report_runs"
done
echo "reports none $(stop_tessary)" >>"$memory"

# drivebyuser with a directory: the users asked for are the directory's 1,000, each in 5 groups, so
# every answer holds 3 own and 10 group records. Skipped when the server leaves the groups out.
measure_directory() {  # <directory label> <settings file>
  start_tessary "drivebyuser-$1" "$2"
  save_body '/drivebyuser.html?username=user1' "drivebyuser-$1.html"
  if [ "$(tr -cd '|' <"$work/nginx/www/drivebyuser-$1.html" | wc -c)" -lt 13 ]; then
    echo "  skipped: the answer holds no group records: $(head -c 200 "$work/nginx/www/drivebyuser-$1.html")"
    stop_tessary >/dev/null
    return
  fi
  measure drivebyuser "$1" '/drivebyuser.html?username=user{}' "$drive_requests" 1000 "drivebyuser-$1.html" \
    "${levels[@]}"
  echo "drivebyuser $1 $(stop_tessary)" >>"$memory"
}

echo "TessarySvr with the file directory:"
cat >"$work/file-directory.conf" <<EOF
[directory]
backend=file
domain=BENCH
file=directory.txt
EOF
measure_directory file "$work/file-directory.conf"

echo "TessarySvr with slapd:"
mkfifo "$work/slapd-ready"
"$build/bench/tessary_bench_slapd" "$work/ldap-directory.conf" >"$work/slapd-ready" &
slapd_pid=$!
read -r ready <"$work/slapd-ready" || ready=""
if [ "$ready" = ready ]; then
  measure_directory ldap "$work/ldap-directory.conf"
else
  echo "  skipped: slapd did not start"
fi
stop_pid "$slapd_pid"
slapd_pid=""

# The table. Figures per level: requests/s, latency percentiles in ms; the ratio is TessarySvr's
# requests/s over nginx's.
echo
printf '%-12s %-6s %7s | %9s %8s %8s %8s %8s %6s %8s | %9s %8s | %6s | %9s\n' \
  endpoint dir clients 'req/s' p50_ms p90_ms p99_ms max_ms failed peak_MiB 'nginx r/s' p99_ms ratio body_B
while read -r label directory clients rest; do
  tessary=${rest%%|*}
  reference=${rest#*|}
  rps=$(field rps "$tessary")
  nginx_rps=$(field rps "$reference")
  ratio=$(ratio "$rps" "$nginx_rps")
  printf '%-12s %-6s %7s | %9s %8s %8s %8s %8s %6s %8s | %9s %8s | %6s | %9s\n' "$label" "$directory" "$clients" \
    "$rps" "$(field p50_ms "$tessary")" "$(field p90_ms "$tessary")" "$(field p99_ms "$tessary")" \
    "$(field max_ms "$tessary")" "$(field failed "$tessary")" "$(field peak_mib "$tessary")" "$nginx_rps" \
    "$(field p99_ms "$reference")" "$ratio" "$(field body_bytes "$tessary")"
done <"$results"
echo
getall_one=$(grep '^getall none 1 ' "$results" | head -1)
getall_one=${getall_one%%|*}  # TessarySvr's figures, not nginx's
echo "getall of the whole store, 1 client: p50 $(field p50_ms "$getall_one") ms; the sqlite3 program" \
  "printing the same rows: $sqlite_ms ms (ratio $(ratio "$(field p50_ms "$getall_one")" "$sqlite_ms"))"
echo
echo "Logon lookups (drivebyuser, 1 client, another address) under hostile load:"
while read -r mode rest; do
  printf '  %-12s req/s %8s  p50 %7s ms  p99 %7s ms  max %7s ms  failed %s\n' "$mode" "$(field rps "$rest")" \
    "$(field p50_ms "$rest")" "$(field p99_ms "$rest")" "$(field max_ms "$rest")" "$(field failed "$rest")"
done <"$hostile_runs"
echo
echo "Logon lookups (drivebyuser, 1 client) and logon reports (an address per report):"
while read -r mode rest; do
  printf '  %-17s req/s %8s  p50 %7s ms  p99 %7s ms  max %7s ms  failed %s\n' "$mode" "$(field rps "$rest")" \
    "$(field p50_ms "$rest")" "$(field p99_ms "$rest")" "$(field max_ms "$rest")" "$(field failed "$rest")"
done <"$report_runs"
# Against the mean of the two runs alone.
alone_rps=$(grep '^lookups-alone ' "$report_runs" | while read -r _ rest; do field rps "$rest"; done |
  awk '{ sum += $1 } END { print (NR > 0 ? sum / NR : 0) }')
for reporters in 1 8; do
  beside_rps=$(field rps "$(grep "^lookups-beside-$reporters " "$report_runs")")
  echo "  logon lookups beside $reporters report client(s): $(awk -v a="$beside_rps" -v b="$alone_rps" \
    'BEGIN { printf (b > 0 ? "%+.1f%%" : "-"), (a / b - 1) * 100 }') requests/s against alone (goal: no worse than -10%)"
done
echo
echo "Load after the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min; other work on the machine skews the figures)"
echo "TessarySvr peak resident memory (VmHWM) per server run:"
while read -r label directory mib; do
  printf '  %-12s %-6s %6s MiB\n' "$label" "$directory" "$mib"
done <"$memory"

echo
echo "Kerberos tickets (HTTP Negotiate), in-process against a real KDC:"
if [ "${1:-}" = "--quick" ]; then
  "$build/bench/tessary_negotiate_bench" 200 4 1
else
  "$build/bench/tessary_negotiate_bench" 2000 4 5
fi

echo
echo "The drive resolution alone, in-process (no HTTP):"
"$build/bench/drivebyuser_directory" "$([ "${1:-}" = "--quick" ] && echo 1 || echo 3)"

echo
echo "A logon with dead shares:"
bench/logon-dead-shares.sh 3

echo
echo "The store on PostgreSQL:"
bench/postgres-store.sh "$@"
