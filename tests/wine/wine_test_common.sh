# The common start of the Wine tests that talk over the network; sourced by them right after they
# have read their arguments. Gives skip() (exit 77) and fail() (counted in $failures), skips where
# wine is missing, and runs the calling script again inside a network namespace of its own, with
# loopback up and no proxy, so that servers on fixed ports cannot meet anything else.

skip() { echo "SKIPPED: $*"; exit 77; }
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

command -v wine >/dev/null || skip "wine is not installed (Debian package wine64)"
if [ -z "${TESSARY_PRIVATE_NETWORK:-}" ]; then
  command -v unshare >/dev/null || skip "unshare is not installed (Debian package util-linux)"
  export TESSARY_PRIVATE_NETWORK=1
  if unshare -n true 2>/dev/null; then exec unshare -n "$0" "$@"; fi
  if unshare -rn true 2>/dev/null; then exec unshare -rn "$0" "$@"; fi
  skip "cannot make a network namespace (unshare -n needs root, unshare -rn user namespaces)"
fi
ip link set lo up
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
