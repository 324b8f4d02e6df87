# shellcheck shell=bash
# Helpers the benchmark scripts share; sourced, with $build and $work set.
# shellcheck disable=SC2154 # $build and $work are the sourcing script's

# stop_pid <pid>: stops a process the script started and waits for it.
stop_pid() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# seed_template: the benchmark's 100,000 assignments in $work/template (netdrivebd.db3 and its key),
# and the directory file $work/directory.txt. Seeded on a memory file system when there is one (the
# store's own API commits every row), then copied.
seed_template() {
  local parent=/dev/shm seed
  [ -d "$parent" ] || parent="$work"
  seed=$(mktemp -d "$parent/tessary-seed-XXXXXX")
  "$build/bench/tessary_seed_store" "$seed" "$work/directory.txt"
  mkdir "$work/template"
  cp "$seed/netdrivebd.db3" "$seed/netdrivebd.key" "$work/template/"
  rm -rf "$seed"
}

# The rows getall answers, as a statement either database runs.
active_rows_sql="SELECT * FROM tlbNetDrive WHERE (ndenabled=1) AND (nddeleted=0) ORDER BY netdriveid"

# best_ms <command...>: the quickest of 5 runs of the command, in ms, its output thrown away.
best_ms() {
  for _ in 1 2 3 4 5; do
    local start
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $((($(date +%s%N) - start) / 1000000))
  done | sort -n | head -1
}

# field <name> <figures line>: the value of name=value in a load tool's line.
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# ratio <a> <b>: a / b with two decimals; "-" when b is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }
