#!/usr/bin/env bash
# HTTP Negotiate on the Windows side under Wine, in a network namespace of its own: a real KDC with
# the user ana and the service HTTP/localhost, and a Linux HTTP server that asks every request to sign
# in and checks tickets with GSS-API (tessary_negotiate_realm). Wine's Kerberos package reaches the
# realm through the host's MIT libraries: KRB5_CONFIG names the realm, KRB5CCNAME ana's tickets,
# KRB5_KTNAME the service's keytab (Wine's stand-in for the service's account).
#
# tessary_negotiate_tests.exe runs three times: with ana's tickets (the server's SSPI check, WinInet
# signing in and WinInet without `negotiate`), without tickets (WinInet ends with the server's 401),
# without a keytab (the SSPI check cannot be made). Then what the server received is compared with
# what each request may send: a token only where `negotiate` was set and a ticket could be had.
#
#   wine_negotiate_test.sh <tessary_negotiate_tests.exe> <tessary_negotiate_realm>
#
# Exit status: 0 passed, 1 failed, 77 skipped (no wine, kinit or KDC, or no way to make a network
# namespace; a failure instead when CI is set).
set -euo pipefail

tests_exe=$(realpath "$1")
realm_program=$(realpath "$2")

# shellcheck source=wine_test_common.sh
source "$(dirname "$0")/wine_test_common.sh"
require_commands kinit:krb5-user /usr/sbin/krb5kdc:krb5-kdc /usr/sbin/kadmin.local:krb5-admin-server

work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-wine-XXXXXX")
realm_pid=""
cleanup() {
  [ -n "$realm_pid" ] && kill "$realm_pid" 2>/dev/null && wait "$realm_pid" 2>/dev/null
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

# The replay caches of the server and of Wine's SSPI stay in the test's folder.
export KRB5RCACHEDIR="$work"
port=8480
"$realm_program" "$work" "$port" >"$work/realm.out" 2>&1 &
realm_pid=$!
wait_until 30 grep -qs ready "$work/realm.out" || { echo "FAILED: the realm does not start: $(cat "$work/realm.out")" >&2; exit 1; }
# shellcheck source=/dev/null
source "$work/realm.env"
export KRB5_CONFIG KRB5CCNAME="FILE:$work/ana.ccache" KRB5_KTNAME="FILE:$work/service.keytab"
export TESSARY_NEGOTIATE_URL="http://localhost:$port"

export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1

run_tests() {  # what filter [VARIABLE=value...]
  local what=$1 filter=$2
  shift 2
  env "$@" wine "$tests_exe" --gtest_filter="$filter" </dev/null || fail "$what"
}
run_tests "with ana's tickets" '-*WithoutTicket.*:*WithoutKeytab.*'
run_tests "without tickets" '*WithoutTicket.*' KRB5CCNAME="FILE:$work/no-such.ccache"
run_tests "without a keytab" '*WithoutKeytab.*' KRB5_KTNAME="FILE:$work/no-such.keytab"

# What the server received, one "path scheme" a line: each request is asked to sign in; WinInet
# answers with a token only where `negotiate` was set and a ticket could be had.
received=$(cat "$work/requests.log")
expected="/negotiate/signed-in -
/negotiate/signed-in Negotiate
/plain/not-signed-in -
/negotiate/no-ticket -"
[ "$received" = "$expected" ] || fail "the server received
$received
expected
$expected"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "Negotiate under Wine: all checks passed"
