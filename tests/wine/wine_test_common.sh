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
