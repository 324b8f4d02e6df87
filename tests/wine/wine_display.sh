# shellcheck shell=bash
# A display of its own for a Wine test that shows windows: a private Xvfb, ended by stop_display.
# Sourced after wine_prerequisites.sh.
require_commands Xvfb:xvfb

start_display() {
  local ready
  ready=$(mktemp "${TMPDIR:-/tmp}/tessary-xvfb-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" </dev/null >/dev/null 2>&1 &
  display_pid=$!
  for _ in $(seq 100); do
    [ -s "$ready" ] && break
    sleep 0.1
  done
  [ -s "$ready" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$ready")"
  rm -f "$ready"
}

# Safe to call in an EXIT trap under set -e, and more than once.
stop_display() {
  if [ -n "${display_pid:-}" ]; then
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true  # ended by the signal
  fi
  display_pid=""
}
