# The common start of the Wine tests that talk over the network; sourced by them right after they
# have read their arguments. Gives fail() (counted in $failures), checks what the tests need (see
# wine_prerequisites.sh), and runs the calling script again inside a network namespace of its own,
# with loopback up and no proxy, so that servers on fixed ports cannot meet anything else.

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=wine_prerequisites.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_prerequisites.sh"
require_commands unshare:util-linux ip:iproute2 curl:curl
if [ -z "${TESSARY_PRIVATE_NETWORK:-}" ]; then
  export TESSARY_PRIVATE_NETWORK=1
  if unshare -n true 2>/dev/null; then exec unshare -n "$0" "$@"; fi
  if unshare -rn true 2>/dev/null; then exec unshare -rn "$0" "$@"; fi
  prerequisite_missing "cannot make a network namespace (unshare -n needs root, unshare -rn user namespaces)"
fi
ip link set lo up
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY

# The server's fixed port answers a connection.
listening() { (exec 3<>/dev/tcp/127.0.0.1/2560) 2>/dev/null; }
# Runs the command every 0.1 s until it succeeds (status 0) or the seconds have passed (status 1).
wait_until() {  # seconds command...
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Ends the Wine prefix's programs, the server's service first: a service still registered when
# wineserver ends stays marked for deletion.
end_prefix() {
  [ -d "$WINEPREFIX" ] || return 0
  wine sc stop SrvTessarySrv </dev/null >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
}
