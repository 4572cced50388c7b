#!/bin/sh
# Upgrades the installed package to a newer version in a throwaway root: the plant's
# edited conf.ini stays, owners, modes and the capability follow, the ODBC driver entry
# is still counted once, and the clock setting of /etc/default/pelvane-panel is honoured.
# Then removes and purges it and finds nothing of it left: every file the package,
# its scripts or the panel made is gone, and the files it edited (group, ODBC driver
# list) are as they were.
set -u
. "$(dirname "$0")/lib.sh"
enter_throwaway_root "$@"
make_root
deb=$(package_file)
version=$(dpkg-deb --field "$deb" Version)
newer=$(echo "$version" | awk -F. '{ printf "%d.%d", $1, $2 + 1 }')
repack "$deb" "$newer" "$T/newer.deb"

# The throwaway root's own state before the package: the files it edits, and every path
# its overlay holds (beyond dpkg's and the loggers' own records), with content.
for f in group gshadow passwd shadow odbcinst.ini; do
    cp -p "$R/etc/$f" "$T/etc.$f"
done
state_of_root() {
    (cd "$UPPER" && find . -mindepth 1 -printf '%P\n' | sort) |
        grep -Ev '^(var/lib/dpkg|var/log|var/cache/debconf|etc/(group|gshadow|passwd|shadow)-$|tmp)(/|$)' |
        while read -r path; do
            if [ -d "$UPPER/$path" ]; then
                [ -d "/$path" ] || echo "$path/"
            elif [ -f "$UPPER/$path" ] && [ -f "/$path" ] && cmp -s "/$path" "$UPPER/$path"; then
                : # copied up and left as it was
            else
                echo "$path $({ md5sum <"$UPPER/$path"; } 2>/dev/null || echo special)"
            fi
        done
}
state_of_root >"$T/root.before"

install_package "$deb"
sed -i 's/^IMIP=.*/IMIP=sql01.plant.local,1433/; s/^DBPWD=.*/DBPWD=plant-secret/' "$R/etc/pelvane/conf.ini"
cp "$R/etc/pelvane/conf.ini" "$T/conf.plant"
# What the panel leaves in its folder while it runs: a month's error file.
printf 'record\r\n' >"$R/opt/pelvane/202401.err"
sed -i 's/^SET_CLOCK=.*/SET_CLOCK=no/' "$R/etc/default/pelvane-panel"

install_package "$T/newer.deb"
check "the upgrade installed $newer" test "$(in_root dpkg-query -W -f='${Version}' pelvane-panel)" = "$newer"
check "the version file follows the package" test "$(cat "$R/opt/pelvane/Pelvane_pnversion.txt")" = "$newer"
check "the plant's conf.ini survives the upgrade" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
check "conf.ini keeps its owner and mode" test "$(in_root stat -c '%U:%G %a' /etc/pelvane/conf.ini)" = "root:pelvane 440"
check "the new program keeps its owner and mode" \
    test "$(in_root stat -c '%U:%G %a' /opt/pelvane/PANEL_Pelvane)" = "root:pelvane 750"
check "SET_CLOCK=no leaves the capability out" test -z "$(in_root getcap /opt/pelvane/PANEL_Pelvane)"
check "the error file stays" test -f "$R/opt/pelvane/202401.err"
check "the ODBC driver entry is still counted once" \
    sh -c "chroot '$R' odbcinst -q -d -n 'SQL Server' | grep -qx 'UsageCount=1'"
sed -i 's/^SET_CLOCK=.*/SET_CLOCK=yes/' "$R/etc/default/pelvane-panel"
in_root dpkg-reconfigure pelvane-panel >/dev/null 2>&1 || fail "dpkg-reconfigure pelvane-panel failed"
check "SET_CLOCK=yes and dpkg-reconfigure give the capability back" \
    test "$(in_root getcap /opt/pelvane/PANEL_Pelvane)" = "/opt/pelvane/PANEL_Pelvane cap_sys_time=ep"

in_root dpkg --remove pelvane-panel >"$T/dpkg.log" 2>&1 || fail "dpkg --remove failed"
check "removal keeps conf.ini" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
check "removal keeps the error files" test -f "$R/opt/pelvane/202401.err"
check_not "removal takes back the ODBC driver entry" in_root odbcinst -q -d -n 'SQL Server'
check "removal leaves no program" test ! -e "$R/opt/pelvane/PANEL_Pelvane"

in_root dpkg --purge pelvane-panel >"$T/dpkg.log" 2>&1 || fail "dpkg --purge failed"
check_not "dpkg no longer knows the package" in_root dpkg-query -W pelvane-panel
check "no owner or mode override is left" sh -c "! chroot '$R' dpkg-statoverride --list | grep -q pelvane"
for f in group gshadow passwd shadow odbcinst.ini; do
    check "/etc/$f is as before" cmp -s "$T/etc.$f" "$R/etc/$f"
done
state_of_root >"$T/root.after"
if ! diff "$T/root.before" "$T/root.after" >"$T/left"; then
    cat "$T/left"
    fail "the purge left the root changed as above"
fi
say "ok: the purge left nothing behind"
check "dpkg's database has no record of the package" sh -c "! ls '$R'/var/lib/dpkg/info/pelvane-panel.* 2>/dev/null"
say "PASS"
