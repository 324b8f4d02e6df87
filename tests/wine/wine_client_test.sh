#!/usr/bin/env bash
# TessaryCli.exe under Wine, end to end, in a network namespace of its own: the real Linux server
# holds assignments for the Wine user (Wine's user is the Linux user), the client runs as a logon
# runs it, and its drive calls are observed twice: in Wine's trace (the calls the client makes, with
# their arguments) and through a recording network provider (what Wine's mpr.dll hands on to a
# provider, including the NETRESOURCE of each connection). Wine's registry gives M: and N: the
# network drive type and J: the CD-ROM type, so the J-Z sweep has something to find.
#
# Then the probe: shares on a server that answers on the file-sharing port, on one that never answers
# and on one that refuses; only the drive on the answering one is attempted, and the logon waits no
# longer than the probe's budget for the others.
#
# After each of those runs the client's report of its drives must be what the server keeps and lists
# (/logonreports.html): connected, refused with the system's code, letter in use, server unreachable.
#
# Last, servers that hold a logon up (one accepts and never answers, one trickles a byte a second):
# the client gives up when the run's budget of 10 s is spent and fails as it does when nothing
# listens.
#
#   wine_client_test.sh <TessaryCli.exe> <recording provider DLL> <TessarySvr> <tessary_hung_server>
#
# Exit status: 0 passed, 1 failed, 77 skipped (no wine, or no way to make a network namespace; a
# failure instead when CI is set).
set -euo pipefail

client_exe=$(realpath "$1")
provider_dll=$(realpath "$2")
server=$(realpath "$3")
hung_server=$(realpath "$4")

# shellcheck source=wine_test_common.sh
source "$(dirname "$0")/wine_test_common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
server_pid=""
hung_pids=()
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  for pid in "${hung_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true  # ended by the signal
  done
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- the server, with an empty store -------------------------------------------------------------
mkdir -p "$work/system"
TESSARY_SYSTEM_DIR="$work/system/" "$server" &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null && break
  sleep 0.1
done
(exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null || { echo "FAILED: the server does not listen on 2560" >&2; exit 1; }

add_assignment() {  # user letter path
  local answer
  answer=$(curl -sS -G "http://127.0.0.1:2560/adddrive.html" --data-urlencode "tipo=0" \
    --data-urlencode "username=$1" --data-urlencode "groupname=$1" --data-urlencode "letra=$2" \
    --data-urlencode "ruta=$3" --data-urlencode "ouser=0" --data-urlencode "ousername=" \
    --data-urlencode "ouserpass=")
  [ "$answer" = "OKRWBGU9497|JTI-PJ" ] || { echo "FAILED: adddrive $2 $3 answered '$answer'" >&2; exit 1; }
}

# --- the Wine prefix -----------------------------------------------------------------------------
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1
cp "$provider_dll" "$WINEPREFIX/drive_c/windows/system32/tessary_recording_provider.dll"
mkdir -p "$work/shares/m" "$work/shares/n" "$work/shares/j"
for letter in m n j; do ln -sfn "$work/shares/$letter" "$WINEPREFIX/dosdevices/$letter:"; done
cat > "$work/setup.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\NetworkProvider\Order]
"ProviderOrder"="TessaryRecorder"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\TessaryRecorder\NetworkProvider]
"Name"="Tessary Recorder"
"ProviderPath"="C:\\windows\\system32\\tessary_recording_provider.dll"

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"m:"="network"
"n:"="network"
"j:"="cdrom"

[HKEY_CURRENT_USER\Software\Wine\Debug]
"RelayInclude"="mpr.WNetCancelConnection2A;mpr.WNetAddConnection2A;user32.MessageBoxW;wininet.InternetOpenUrlA"

[HKEY_CURRENT_USER\Network\M]
"RemotePath"="\\\\old\\m"
"ConnectionType"=dword:00000001
REG
wine regedit /S "$work/setup.reg" >/dev/null 2>&1
wineserver -w  # the drive types are read when Wine starts again

# Starts the client with the given arguments in the background as the run <name>; finish_client
# collects it. Runs may overlap: each has files of its own.
start_client() {  # name arguments...
  local name=$1
  shift
  rm -f "$work/calls-$name" "$work/ended-$name"
  (
    started=$(date +%s%N)
    set +e
    TESSARY_PROVIDER_LOG="$work/calls-$name" TESSARY_PROVIDER_STUCK="N:" \
      WINEDEBUG="-all,trace+relay,trace+mpr,warn+eventlog" wine "$client_exe" "$@" >/dev/null 2>"$work/trace-$name"
    echo "$? $((($(date +%s%N) - started) / 1000000))" >"$work/ended-$name"
  ) &
}
# Waits at most `seconds` for the run <name> to end (a run still going then is a failure, and Wine
# is stopped). Gives its exit status in $run_status, how long it ran in $run_ms, the provider's
# record of calls in $work/calls and the traced calls in $work/calls-traced.
finish_client() {  # name seconds
  local waited=0
  while [ ! -s "$work/ended-$1" ] && [ "$waited" -lt $(($2 * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ ! -s "$work/ended-$1" ]; then
    fail "$1: the client still runs after $2 s"
    wineserver -k
    for _ in $(seq 50); do [ -s "$work/ended-$1" ] && break; sleep 0.1; done
  fi
  read -r run_status run_ms <"$work/ended-$1" || { run_status=-1 run_ms=-1; }
  touch "$work/calls-$1"
  cp "$work/calls-$1" "$work/calls"
  grep -aE ':Call (mpr|user32|wininet)\.|:warn:eventlog:' "$work/trace-$1" >"$work/calls-traced" || true
}
run_client() {
  start_client one "$@"
  finish_client one 120
}

expect_status() {  # what expected
  [ "$run_status" -eq "$2" ] || fail "$1: exit status $run_status, expected $2"
}
# The drives of the one report the server keeps for the Wine user on this machine, one
# "letter;result;code;path" a line, in the run's order.
expect_report() {  # what expected-lines
  local list reported
  list=$(curl -sS http://127.0.0.1:2560/logonreports.html)
  reported=$(printf '%s' "$list" | awk -v RS='|' -F';' -v user="$user" -v machine="$machine" '
    NF == 7 && $1 == user && $2 == machine { print $4 ";" $5 ";" $6 ";" $7 }')
  [ "$reported" = "$2" ] || fail "$1: the server keeps the report
$reported
expected
$2
(the whole list: $list)"
}
expect_traced() {  # what fixed-string
  grep -aqF -- "$2" "$work/calls-traced" || { fail "$1: not in the trace: $2"; cat "$work/calls-traced" >&2; }
}
expect_not_traced() {  # what fixed-string
  if grep -aqF -- "$2" "$work/calls-traced"; then fail "$1: unexpected in the trace: $2"; fi
}
expect_traced_count() {  # what fixed-string count
  local found
  found=$(grep -acF -- "$2" "$work/calls-traced" || true)
  [ "$found" -eq "$3" ] || fail "$1: '$2' traced $found times, expected $3"
}

user=$(id -un | tr 'A-Z' 'a-z')
# Wine's computer name: the host's name in capitals, cut to Windows' 15 characters.
machine=$(uname -n | cut -d. -f1 | tr 'a-z' 'A-Z' | cut -c1-15)
url="http://127.0.0.1:2560/drivebyuser.html?username=$user"

# --- 1. A user without assignments: the server's empty answer touches no drive ------------------
run_client 127.0.0.1
expect_status "no assignments" 0
start_ms=$run_ms  # what Wine's start and one request take, to measure the probe against
expect_traced "no assignments" "wininet.InternetOpenUrlA(" 
expect_traced "no assignments" "\"$url\""
expect_not_traced "no assignments" "mpr.WNet"
[ -s "$work/calls" ] && fail "no assignments: the provider was called: $(cat "$work/calls")"

# --- 2. A logon with assignments -----------------------------------------------------------------
# The "é" of the K: path falls across the first two 1024-byte reads of the answer.
answer_head="VIDIRAZ2015|1;0;$user;$user;k;"
share="\\\\files\\"
pad=$(printf '%*s' $((1023 - ${#answer_head} - ${#share})) '' | tr ' ' 'x')
long_path="${share}${pad}é"
add_assignment "$user" k "$long_path"
add_assignment "$user" D '\\files\d'
add_assignment "$user" J '\\files\j'
add_assignment "$user" N '\\files\n'
add_assignment "$user" P '\\files\offline'
add_assignment "$user" Q '\\files\q'
add_assignment "${user}x" R '\\files\someone-else'
curl -sS "$url" >"$work/answer"
straddle=$(od -An -tx1 -j1023 -N2 "$work/answer" | tr -d ' \n')
[ "$straddle" = "c3a9" ] || fail "fixture: the answer does not put the 'é' at bytes 1023-1024 (got $straddle)"

# No host "files" exists here: with the probe off every drive is attempted, as before the probe.
run_client "  127.0.0.1 " /probe:0
expect_status "logon" 0
expected_calls="cancel M: force=1
cancel N: force=1
add K: $long_path flags=1
add P: \\\\files\\offline flags=1
add Q: \\\\files\\q flags=1"
[ "$(cat "$work/calls")" = "$expected_calls" ] ||
  fail "logon: the provider got
$(cat "$work/calls")
expected
$expected_calls"
# The client's own calls: forced cancels that update the profile, connections remembered in it.
expect_traced "logon" "mpr.WNetCancelConnection2A("
expect_traced "logon" "\"M:\",00000001,00000001)"
expect_traced "logon" "\"N:\",00000001,00000001)"
expect_traced_count "logon" "mpr.WNetCancelConnection2A(" 2
expect_traced_count "logon" "mpr.WNetAddConnection2A(" 3
expect_traced_count "logon" ",00000000,00000000,00000001) ret=" 3
# N: cannot be removed: one error box. P: cannot be connected: a warning in the event log.
expect_traced "logon" "user32.MessageBoxW(00000000,"
expect_traced "logon" '"Error al desconectar unidad\rUnidad: N",'
expect_traced "logon" "\"Velmora\",00000010)"
expect_traced_count "logon" "user32.MessageBoxW(" 1
expect_traced "logon" 'L"Could not connect P: to \\\\files\\offline: ERROR_BAD_NET_NAME (67)"'
expect_traced_count "logon" ":warn:eventlog:" 1

# The profile: K: and Q: remembered, M: forgotten, P: never there.
wineserver -w
profile="$WINEPREFIX/user.reg"
remembered() { sed -n "/^\[Network\\\\\\\\$1\]/,/^\$/p" "$profile"; }
escaped_long_path=$(printf '%s' "$long_path" | sed 's/\\/\\\\/g; s/é/\\xe9/')
remembered K | grep -qF "\"RemotePath\"=\"$escaped_long_path\"" || fail "profile: K: is not remembered: $(remembered K)"
remembered Q | grep -qF '"RemotePath"="\\\\files\\q"' || fail "profile: Q: is not remembered"
[ -z "$(remembered M)" ] || fail "profile: M: is still remembered"
[ -z "$(remembered P)" ] || fail "profile: P: is remembered although it failed"
# The report: the server sees the path as it stored it (UTF-8), J: and N: were held by a CD-ROM and
# by a network drive that could not be removed.
expect_report "logon report" "K;connected;0;$long_path
J;in-use;0;\\\\files\\j
N;in-use;0;\\\\files\\n
P;refused;67;\\\\files\\offline
Q;connected;0;\\\\files\\q"

# --- 2b. The probe: drives on servers that do not answer are not attempted ----------------------
# 127.0.0.5 answers on port 445, 127.0.0.6 never answers (its queue is full), 127.0.0.7 refuses;
# the "files" host of the earlier drives does not resolve.
"$hung_server" 127.0.0.5 445 silent >"$work/live-share" &
hung_pids+=($!)
"$hung_server" 127.0.0.6 445 full >"$work/dead-share" &
hung_pids+=($!)
shares_listening() { grep -qs listening "$work/live-share" && grep -qs listening "$work/dead-share"; }
wait_until 10 shares_listening || fail "fixture: the share servers do not listen"
add_assignment "$user" S '\\127.0.0.5\live'
add_assignment "$user" T '\\127.0.0.6\dead'
add_assignment "$user" U '\\127.0.0.7\refusing'
run_client 127.0.0.1
expect_status "probe" 0
expected_calls="cancel M: force=1
cancel N: force=1
add S: \\\\127.0.0.5\\live flags=1"
[ "$(cat "$work/calls")" = "$expected_calls" ] ||
  fail "probe: the provider got
$(cat "$work/calls")
expected
$expected_calls"
expect_traced_count "probe" "mpr.WNetAddConnection2A(" 1
expect_traced "probe" 'L"Did not connect T: to \\\\127.0.0.6\\dead: its server did not answer"'
expect_traced "probe" 'L"Did not connect U: to \\\\127.0.0.7\\refusing: its server did not answer"'
expect_traced "probe" 'L"Did not connect Q: to \\\\files\\q: its server did not answer"'
echo "probe: the logon took $run_ms ms, a run without drives $start_ms ms"
[ "$run_ms" -ge 1500 ] || fail "probe: the logon took $run_ms ms, less than the probe's 1.5 s: nobody waited for 127.0.0.6"
[ "$run_ms" -lt $((start_ms + 1500 + 5000)) ] || fail "probe: the logon took $run_ms ms, past the probe's 1.5 s"
# The latest report replaces the one before; every drive but S: was left unattempted.
expect_report "probe report" "K;unreachable;0;$long_path
J;unreachable;0;\\\\files\\j
N;unreachable;0;\\\\files\\n
P;unreachable;0;\\\\files\\offline
Q;unreachable;0;\\\\files\\q
S;connected;0;\\\\127.0.0.5\\live
T;unreachable;0;\\\\127.0.0.6\\dead
U;unreachable;0;\\\\127.0.0.7\\refusing"

# --- 3. Other argument counts: the about box and no request --------------------------------------
for arguments in "" "127.0.0.1 extra"; do
  # shellcheck disable=SC2086 # the words are the arguments
  run_client $arguments
  expect_status "about ($arguments)" 0
  expect_traced "about ($arguments)" \
    '"QEL Velmora v1.0\r\rLogon client of Tessary: connects the network drives assigned to you.\rhttps://www.qelvelmora.example/tessary"'
  expect_traced "about ($arguments)" '"QEL Velmora",00000040)'
  expect_not_traced "about ($arguments)" "InternetOpenUrlA"
  expect_not_traced "about ($arguments)" "mpr.WNet"
done

# --- 4. Servers that hold the logon up --------------------------------------------------------------
# The run's budget of 10 s ends the request, so the two servers are met at once, beside a client that
# finds nothing listening: its failure is the one to match. The real server goes first (it listens
# on every address).
kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
server_pid=""
"$hung_server" 127.0.0.2 2560 silent >"$work/silent-server" &
hung_pids+=($!)
"$hung_server" 127.0.0.3 2560 trickle >"$work/trickle-server" &
hung_pids+=($!)
for _ in $(seq 100); do
  grep -qs listening "$work/silent-server" && grep -qs listening "$work/trickle-server" && break
  sleep 0.1
done
grep -qs listening "$work/silent-server" && grep -qs listening "$work/trickle-server" ||
  fail "fixture: the hung servers do not listen"
start_client silent 127.0.0.2
start_client trickle 127.0.0.3
start_client refused 127.0.0.4
finish_client refused 60
expect_not_traced "nothing listening" "mpr.WNet"
refused_status=$run_status
refused_boxes=$(grep -acF "user32.MessageBoxW(" "$work/calls-traced" || true)
for held in silent trickle; do
  # A client that waits for ever is stopped at 60 s; giving up takes 10 s and Wine's start.
  finish_client "$held" 60
  echo "$held server: the client gave up after $run_ms ms"
  [ "$run_ms" -ge 10000 ] || fail "$held: the client gave up after $run_ms ms, before the run's 10 s budget"
  [ "$run_ms" -lt 25000 ] || fail "$held: the client gave up only after $run_ms ms"
  expect_status "$held" "$refused_status"
  expect_traced "$held" "wininet.InternetOpenUrlA("
  expect_traced_count "$held" "user32.MessageBoxW(" "$refused_boxes"
  expect_not_traced "$held" "mpr.WNet"
  [ -s "$work/calls" ] && fail "$held: the provider was called: $(cat "$work/calls")"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "TessaryCli.exe under Wine: all checks passed"
