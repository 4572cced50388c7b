#!/bin/sh
# lintian on the package: no error (overrides carry their reasons in the package).
set -u
. "$(dirname "$0")/lib.sh"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh lists it)"
deb=$(package_file)
report=$(lintian --fail-on error "$deb" 2>&1)
status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges'
check "lintian reports no error" test "$status" -eq 0
check "lintian reports no tag of severity error" sh -c "! printf '%s\n' \"\$1\" | grep -q '^E:'" sh "$report"
say "PASS"
