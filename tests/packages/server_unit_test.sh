#!/usr/bin/env bash
# The systemd unit that tessary-server ships: systemd-analyze verify finds nothing to say about it,
# and its sandbox keeps the exposure level that systemd-analyze security rates "OK" (at most 2.0 of
# 10; an unhardened service rates 9.6). Checked in a copy of the package's files beside the
# machine's own units; no running systemd is needed.
# Usage: server_unit_test.sh <package folder>
set -euo pipefail
debs=$1
# shellcheck source=../prerequisite.sh
source "$(dirname "$0")/../prerequisite.sh"
require_commands systemd-analyze:systemd dpkg-deb:dpkg
[ -d /lib/systemd/system ] || prerequisite_missing "no /lib/systemd/system (Debian package systemd)"
deb=$(compgen -G "$debs/tessary-server_*.deb" | head -n 1) || { echo "FAILED: no tessary-server package in $debs" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/lib/systemd"
cp -a /lib/systemd/system "$root/lib/systemd/"
dpkg-deb -x "$deb" "$root"
unit=SrvTessarySrv.service
[ -f "$root/lib/systemd/system/$unit" ] || { echo "FAILED: the package has no $unit" >&2; exit 1; }

failures=0
# verify ends with 0 also after warnings such as an unknown key, so anything it says is a failure.
# The man page named by Documentation= is checked by packages_contents (not installed here).
if ! said=$(systemd-analyze verify --root="$root" --man=no "$unit" 2>&1) || [ -n "$said" ]; then
  echo "FAILED: systemd-analyze verify $unit:" >&2
  echo "$said" >&2
  failures=$((failures + 1))
fi

if ! rating=$(systemd-analyze security --offline=true --root="$root" --threshold=20 "$unit" 2>&1); then
  echo "FAILED: $unit is rated above exposure level 2.0:" >&2
  echo "$rating" | grep -E '^✗|Overall' >&2
  failures=$((failures + 1))
fi
echo "$rating" | grep 'Overall'
[ "$failures" -eq 0 ] || exit 1
echo "$unit verified"
