#!/bin/sh
# lintian --pedantic on the package that package_declares_dependencies built: no error and no
# warning may stay (the tags that stay at the informational level carry their reasons in
# packaging/lintian-overrides). 77 where lintian is missing.
#   package_lintian_test.sh PACKAGE_FOLDER
set -eu
command -v lintian >/dev/null || { echo "SKIP: no lintian here"; exit 77; }
deb=$(ls "$1"/*.deb)
out=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root privileges') || true
printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^[EW]: '; then
  echo "FAIL: lintian reports errors or warnings on $deb"
  exit 1
fi
echo "ok: lintian --pedantic reports no error and no warning"
