# shellcheck shell=bash
# What a test script does when something it needs is missing here; sourced. A skipped test proves
# nothing, so under CI (env CI set, not empty) it fails (status 1); elsewhere it skips (status 77,
# the tests' SKIP_RETURN_CODE). Either way it gives the reason. tests/prerequisite.h is the same rule
# for the GoogleTest tests.

prerequisite_missing() {
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $* (CI is set: a missing prerequisite fails the test)" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

# Each argument is "command:Debian package"; names every command not found, with its package.
require_commands() {
  local missing="" pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || missing+="${missing:+, }${pair%%:*} (Debian package ${pair#*:})"
  done
  [ -z "$missing" ] || prerequisite_missing "not installed: $missing"
}
