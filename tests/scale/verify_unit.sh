#!/bin/sh
# The shipped systemd unit as systemd reads it: systemd-analyze verify on an instance of the
# template, with the program's path pointed at the built one, must say nothing at all (an
# unknown key or a bad value is only a warning there); and the hardening the unit promises
# is in it, and the instance name (%i) that nginx's map routes resumes by. 77 where
# systemd-analyze is missing.
# Usage: verify_unit.sh UNIT_FILE SERVER_BINARY
set -eu
unit=$1
binary=$2
command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$unit")
sed "s|/usr/bin/ventrask-server|$binary|" "$unit" >"$work/$name"
instance=$(echo "$name" | sed 's/@\.service$/@8081.service/')
status=0
# --man=no: the manual page its Documentation= names is installed with the package, not here.
out=$(cd "$work" && SYSTEMD_LOG_LEVEL=info systemd-analyze verify --man=no "./$instance" 2>&1) || status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
  echo "FAIL: systemd-analyze verify $name:"
  echo "$out"
  exit 1
fi
for want in NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes DynamicUser=yes; do
  grep -qx "$want" "$unit" || { echo "FAIL: $name lacks $want"; exit 1; }
done
# The instance's name is its port, as packaging/nginx/ventrask.conf's map expects.
grep -q -- "--listen 127.0.0.1:%i .*--instance %i" "$unit" || { echo "FAIL: $name does not name the instance %i"; exit 1; }
echo "ok: $name verifies, hardened, names its instance"
