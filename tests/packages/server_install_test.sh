#!/usr/bin/env bash
# tessary-server really installed on this machine, removed and purged, twice, inside a mount
# namespace of its own whose /run is empty:
#   1. without a running systemd: the user and its group, files and modes, the unit enabled, the
#      server run by hand as tessary keeping its store in /var/lib/tessary, an administrator's
#      disable kept across a reinstall, remove (disabled, store and user kept) and purge (all gone);
#   2. with a running systemd stood in for (/run/systemd/system, recording systemctl and
#      deb-systemd-invoke): started on install, restarted on reinstall, stopped on removal.
# Needs root. Refuses to run where tessary-server, its user or its files are already on the machine.
# Usage: server_install_test.sh <package folder>
set -euo pipefail
debs=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../prerequisite.sh
source "$here/../prerequisite.sh"

unit=SrvTessarySrv.service
unit_file=/lib/systemd/system/$unit
wants_link=/etc/systemd/system/multi-user.target.wants/$unit
state_dir=/var/lib/tessary

if [ -z "${TESSARY_PACKAGE_TEST_NAMESPACE:-}" ]; then
  require_commands dpkg:dpkg adduser:adduser deluser:adduser deb-systemd-helper:init-system-helpers \
    systemctl:systemd unshare:util-linux setpriv:util-linux ip:iproute2 curl:curl sha256sum:coreutils
  [ "$(id -u)" -eq 0 ] || prerequisite_missing "installing a package needs root"
  compgen -G "$debs/tessary-server_*.deb" >/dev/null || { echo "FAILED: no tessary-server package in $debs" >&2; exit 1; }
  # One run at a time on this machine, whichever build tree it comes from.
  mkdir -p /run/lock
  exec 9>/run/lock/tessary-package-test.lock
  flock -w 600 9 || { echo "FAILED: another package test holds /run/lock/tessary-package-test.lock" >&2; exit 1; }
  status=$(dpkg-query -W -f='${db:Status-Status}' tessary-server 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = not-installed ] || prerequisite_missing "tessary-server is on this machine ($status)"
  ! getent passwd tessary >/dev/null || prerequisite_missing "a user tessary exists on this machine"
  ! getent group tessary >/dev/null || prerequisite_missing "a group tessary exists on this machine"
  [ ! -e "$state_dir" ] || prerequisite_missing "$state_dir exists on this machine"
  [ ! -e /etc/tessary ] || prerequisite_missing "/etc/tessary exists on this machine"
  unshare -m true 2>/dev/null || prerequisite_missing "cannot make a mount namespace (unshare -m)"
  export TESSARY_PACKAGE_TEST_NAMESPACE=1
  exec unshare -m --propagation private "$0" "$@"
fi

# In the namespace: a /run of its own, so that a systemd running on the machine is not seen (and
# the stand-in of cycle 2 is seen by nobody else).
mount -t tmpfs -o mode=0755 tessary-test-run /run
deb=$(compgen -G "$debs/tessary-server_*.deb" | head -n 1)
work=$(mktemp -d)
# None of these were on the machine at the start: whatever a failed step leaves behind goes.
cleanup() {
  status=$(dpkg-query -W -f='${db:Status-Status}' tessary-server 2>/dev/null || true)
  if [ -n "$status" ] && [ "$status" != not-installed ]; then dpkg -P tessary-server >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$state_dir" /etc/tessary "$wants_link" "/var/lib/systemd/deb-systemd-helper-enabled/$unit.dsh-also" \
    "/var/lib/systemd/deb-systemd-helper-enabled/multi-user.target.wants/$unit"
  if getent passwd tessary >/dev/null; then userdel tessary 2>/dev/null || true; fi
  if getent group tessary >/dev/null; then groupdel tessary 2>/dev/null || true; fi
}
trap cleanup EXIT

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
expect_equal() { [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"; }
expect_absent() { local path; for path in "$@"; do [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is still there"; done; }
mode_owner() { stat -c '%a %U:%G' "$1" 2>/dev/null || echo missing; }
package_status() { dpkg-query -W -f='${Status}' tessary-server 2>/dev/null || echo unknown; }

# dpkg with its output kept for a failure's report; exits the test when dpkg fails.
run_dpkg() {
  if ! dpkg "$@" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log" >&2
    fail "dpkg $* failed"
    exit 1
  fi
}

# The installed server, run by hand as tessary in a network namespace of its own: it must start
# with the shipped settings, keep its files in the state folder, answer, and stop on SIGTERM.
run_installed_server() {
  unshare -n env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -c '
    ip link set lo up
    setpriv --reuid=tessary --regid=tessary --clear-groups /usr/sbin/TessarySvr 2>"$1" &
    server=$!
    for _ in $(seq 100); do
      curl -sf -o /dev/null http://127.0.0.1:2560/ && break
      sleep 0.1
    done
    curl -s "http://127.0.0.1:2560/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs01%5Cana&ouser=1&ousername=svc&ouserpass=secret"
    echo
    curl -s "http://127.0.0.1:2560/drivebyuser.html?username=ana"
    echo
    kill -TERM "$server"
    wait "$server"
  ' run-server "$work/server.err" >"$work/server.out" || fail "TessarySvr as tessary ended with $?: $(cat "$work/server.err")"
  expect_equal "adddrive answer" "$(sed -n 1p "$work/server.out")" "OKRWBGU9497|JTI-PJ"
  expect_equal "drivebyuser answer" "$(sed -n 2p "$work/server.out")" 'VIDIRAZ2015|1;0;ana;ana;K;\\fs01\ana;1;svc;;1;0|'
  expect_equal "the store" "$(mode_owner "$state_dir/netdrivebd.db3" | cut -d' ' -f2)" tessary:tessary
  expect_equal "the key" "$(mode_owner "$state_dir/netdrivebd.key")" "600 tessary:tessary"
  grep -q 'Parando servicio' "$state_dir/netdrivebd.log" || fail "the log has no stop line: $(cat "$state_dir/netdrivebd.log")"
}

check_purged() {
  expect_equal "status after purge" "$(package_status)" unknown
  expect_absent "$state_dir" /etc/tessary /usr/sbin/TessarySvr "$unit_file" "$wants_link" \
    "/var/lib/systemd/deb-systemd-helper-enabled/$unit.dsh-also" \
    "/var/lib/systemd/deb-systemd-helper-enabled/multi-user.target.wants/$unit" "/var/lib/systemd/deb-systemd-helper-masked/$unit"
  ! getent passwd tessary >/dev/null || fail "the user tessary is still there"
  ! getent group tessary >/dev/null || fail "the group tessary is still there"
}

echo "== 1. without a running systemd"
run_dpkg -i "$deb"
expect_equal "status after install" "$(package_status)" "install ok installed"
IFS=: read -r _ _ uid gid _ home shell < <(getent passwd tessary) || fail "no user tessary"
[ "${uid:-0}" -ge 100 ] && [ "${uid:-0}" -lt 1000 ] || fail "tessary's uid ${uid:-none} is no system uid"
expect_equal "tessary's group" "$(getent group "${gid:-x}" | cut -d: -f1)" tessary
expect_equal "tessary's home" "${home:-}" "$state_dir"
expect_equal "tessary's shell" "${shell:-}" /usr/sbin/nologin
expect_equal /usr/sbin/TessarySvr "$(mode_owner /usr/sbin/TessarySvr)" "755 root:root"
expect_equal "$unit_file" "$(mode_owner "$unit_file")" "644 root:root"
expect_equal /etc/tessary/directory.conf "$(mode_owner /etc/tessary/directory.conf)" "644 root:root"
expect_equal /etc/tessary/server.conf "$(mode_owner /etc/tessary/server.conf)" "644 root:root"
expect_equal "$state_dir" "$(mode_owner "$state_dir")" "750 tessary:tessary"
expect_equal "the unit's enabling link" "$(readlink "$wants_link" || true)" "$unit_file"
conffiles=$(dpkg-query -W -f='${Conffiles}' tessary-server)
for conffile in /etc/tessary/directory.conf /etc/tessary/server.conf; do
  grep -q "^ $conffile " <<<"$conffiles" || fail "$conffile is no conffile"
done

run_installed_server
store_sum=$(sha256sum "$state_dir/netdrivebd.db3" "$state_dir/netdrivebd.key")

# An administrator disables the service (what systemctl disable does); a reinstall keeps that.
rm "$wants_link"
run_dpkg -i "$deb"
expect_absent "$wants_link"
ln -s "$unit_file" "$wants_link"

run_dpkg -r tessary-server
expect_equal "status after remove" "$(package_status)" "deinstall ok config-files"
expect_absent /usr/sbin/TessarySvr "$unit_file" "$wants_link"
getent passwd tessary >/dev/null || fail "remove deleted the user tessary"
[ -f /etc/tessary/directory.conf ] || fail "remove deleted the conffile /etc/tessary/directory.conf"
expect_equal "$state_dir after remove" "$(mode_owner "$state_dir")" "750 tessary:tessary"
expect_equal "the store after remove" "$(sha256sum "$state_dir/netdrivebd.db3" "$state_dir/netdrivebd.key" 2>&1)" "$store_sum"

run_dpkg -P tessary-server
check_purged
# Nothing but dpkg's own progress lines: no warning from removing the user.
if grep -v -e '^(Reading database' -e '^Removing tessary-server' -e '^Purging configuration files for tessary-server' \
  "$work/dpkg.log" >"$work/purge-noise"; then
  fail "purge printed more than dpkg's own lines: $(cat "$work/purge-noise")"
fi

echo "== 2. with a running systemd stood in for"
mkdir -p /run/systemd/system "$work/bin"
real_systemctl=$(command -v systemctl)
record=$work/systemd-calls
# deb-systemd-helper enables through systemctl --root (files only): those calls go to the real one.
cat >"$work/bin/systemctl" <<EOF
#!/bin/sh
case "\$*" in *--root=*) exec "$real_systemctl" "\$@" ;; esac
echo "systemctl \$*" >>"$record"
EOF
cat >"$work/bin/deb-systemd-invoke" <<EOF
#!/bin/sh
echo "deb-systemd-invoke \$*" >>"$record"
EOF
chmod +x "$work/bin/systemctl" "$work/bin/deb-systemd-invoke"
# The calls of one dpkg step, a run of daemon-reloads counted once.
calls() {
  : >"$record"
  PATH="$work/bin:$PATH" run_dpkg "$@"
  sed 's/^systemctl\( --system\)\? daemon-reload$/daemon-reload/' "$record" | uniq | paste -sd ';'
}
expect_equal "systemd calls of install" "$(calls -i "$deb")" "daemon-reload;deb-systemd-invoke start $unit"
expect_equal "the unit's enabling link" "$(readlink "$wants_link" || true)" "$unit_file"
expect_equal "systemd calls of reinstall" "$(calls -i "$deb")" "daemon-reload;deb-systemd-invoke restart $unit"
expect_equal "systemd calls of remove" "$(calls -r tessary-server)" "deb-systemd-invoke stop $unit;daemon-reload"
expect_absent "$wants_link"
expect_equal "systemd calls of purge" "$(calls -P tessary-server)" ""
check_purged

[ "$failures" -eq 0 ] || exit 1
echo "tessary-server installed, removed and purged as expected"
