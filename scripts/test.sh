#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. Ends with one line counting the
# tests passed, failed, skipped (by themselves, or disabled) and not run (ctest could not start
# them). Neither of the last two proves anything, so under CI (env CI set) either fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
scripts/build.sh

results="$PWD/build/test-results.xml"
rm -f "$results"
status=0
ctest --test-dir build --output-on-failure -j2 --timeout 300 --output-junit "$results" || status=$?

# ctest's own words in its results: "run", "fail", "notrun" (with the reason in <skipped message=...>:
# SKIP_... when the test skipped itself, else why ctest did not start it) and "disabled".
count() { { grep -o "$1" "$results" || true; } | wc -l; }
if [ ! -f "$results" ]; then
  echo "Summary: ctest wrote no results (exit status $status)"
  exit $((status == 0 ? 1 : status))
fi
# ctest shows no output of a test that did not run: name each with its reason (the test's own
# "SKIPPED: ..." line or the line after GoogleTest's "Skipped", else ctest's).
awk '
  function text(s) {
    gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
    gsub(/&amp;/, "\\&", s); return s
  }
  /<testcase / {
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    listed = /status="(notrun|disabled)"/; reason = /status="disabled"/ ? "disabled" : ""; next_line = 0
  }
  !listed { next }
  next_line { reason = $0; next_line = 0 }
  /<skipped message="/ && reason == "" {
    reason = $0; sub(/.*<skipped message="/, "", reason); sub(/"\/>.*/, "", reason)
  }
  /: Skipped$/ { next_line = 1 }
  /SKIPPED: / { reason = $0; sub(/.*SKIPPED: /, "", reason) }
  /<\/testcase>/ { if (!shown++) print "Tests that did not run:"; print "  " name ": " text(reason); listed = 0 }
' "$results"

passed=$(count '<testcase [^>]*status="run"')
failed=$(count '<testcase [^>]*status="fail"')
skipped_itself=$(count '<skipped message="SKIP_')
skipped=$((skipped_itself + $(count '<testcase [^>]*status="disabled"')))
not_run=$(($(count '<testcase [^>]*status="notrun"') - skipped_itself))
summary="Summary: $passed passed, $failed failed, $skipped skipped, $not_run not run,"
summary+=" of $((passed + failed + skipped + not_run)) tests"
if [ -n "${CI:-}" ] && [ $((skipped + not_run)) -gt 0 ]; then
  echo "$summary; CI is set, so a test that did not run fails the run"
  exit 1
fi
echo "$summary"
exit "$status"
