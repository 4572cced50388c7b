#!/bin/sh
# A driver entry "SQL Server" that was there before the package (another package's, or
# one added by hand): the package adds its count once, however often it is configured,
# and removing and purging it take back only that count.
set -u
. "$(dirname "$0")/lib.sh"
enter_throwaway_root "$@"
make_root
printf '[SQL Server]\nDescription = added before the panel\nDriver = libtdsodbc.so\n' >"$T/other.ini"
cp "$T/other.ini" "$R/tmp/other.ini"
in_root odbcinst -i -d -f /tmp/other.ini >/dev/null || fail "cannot register the earlier entry"
count() { in_root odbcinst -q -d -n "SQL Server" 2>/dev/null | sed -n 's/^UsageCount=//p'; }
check "the earlier entry is counted once" test "$(count)" = 1
install_package "$(package_file)"
check "the package adds one count" test "$(count)" = 2
in_root dpkg-reconfigure pelvane-panel >/dev/null 2>&1 || fail "dpkg-reconfigure pelvane-panel failed"
check "configuring it again adds none" test "$(count)" = 2
in_root dpkg --remove pelvane-panel >"$T/dpkg.log" 2>&1 || fail "dpkg --remove failed"
check "removal takes back the package's count only" test "$(count)" = 1
in_root dpkg --purge pelvane-panel >"$T/dpkg.log" 2>&1 || fail "dpkg --purge failed"
check "the earlier entry outlives the purge" test "$(count)" = 1
say "PASS"
