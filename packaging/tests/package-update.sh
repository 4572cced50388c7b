#!/bin/sh
# The update path end to end in a throwaway root, on loopback: an update host publishes
# a higher version; the installed panel, run by a member of the panel's group, hands
# over to update.exe, whose request starts the root update service (here started as
# the path unit would: the test watches the path the unit watches and runs the
# service's ExecStart= as root; systemd does not run in the test).
#  1. The published package is corrupted (its checksum does not match): refused, the
#     installed package stays whole, the failure is in the month's error file, and the
#     old panel starts again and no longer hands over for that version.
#  2. A higher version is published correctly, its default conf.ini changed: installed,
#     the plant's conf.ini kept, and the new version starts.
#  3. update.exe run by hand as root installs the published version at once and starts
#     no panel.
# The database server is down, so a panel that gets past the version check shows up as
# connections at the loopback database port.
set -u
. "$(dirname "$0")/lib.sh"
enter_throwaway_root "$@"
make_root
deb=$(package_file)
version=$(dpkg-deb --field "$deb" Version)
v1=$(echo "$version" | awk -F. '{ printf "%d.%d", $1, $2 + 1 }')
v2=$(echo "$version" | awk -F. '{ printf "%d.%d", $1, $2 + 2 }')
v3=$(echo "$version" | awk -F. '{ printf "%d.%d", $1, $2 + 3 }')
repack "$deb" "$v1" "$T/v1.deb"
repack "$deb" "$v2" "$T/v2.deb" "a comment the newer default conf.ini gained"
repack "$T/v2.deb" "$v3" "$T/v3.deb"

install_package "$deb"
add_operator
start_loopback db tcp
pub=$T/publish/Pelvane
mkdir -p "$pub"
start_loopback updatehost http "$T/publish"
proxy=http://127.0.0.1:$updatehost_PORT
sed -i "s/^IMIP=.*/IMIP=127.0.0.1,$db_PORT/; s/^DBPWD=.*/DBPWD=plant-secret/" "$R/etc/pelvane/conf.ini"
cp "$R/etc/pelvane/conf.ini" "$T/conf.plant"

# publish VERSION PACKAGE CHECKSUM-OF
publish() {
    printf '%s\n' "$1" >"$pub/Pelvane_pnversion.txt"
    cp "$2" "$pub/pelvane-panel.deb"
    (cd "$(dirname "$3")" && sha256sum "$(basename "$3")") |
        sed 's/ .*$/  pelvane-panel.deb/' >"$pub/pelvane-panel.deb.sha256"
}

# The path unit, played by the test: what it watches and what its service runs.
watched=$(sed -n 's/^PathExists=//p' "$R/lib/systemd/system/pelvane-update.path")
service=$(sed -n 's/^ExecStart=//p' "$R/lib/systemd/system/pelvane-update.service")
[ -n "$watched" ] && [ -n "$service" ] || fail "cannot read the update units"
(
    while :; do
        if [ -e "$R$watched" ]; then
            # shellcheck disable=SC2086
            chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin http_proxy="$proxy" $service
            echo "exit status $?"
        fi
        sleep 0.2
    done
) >>"$T/service.log" 2>&1 &

installed_version() { in_root dpkg-query -W -f='${Version}' pelvane-panel; }
panel_running() { [ -n "$(pgrep -x PANEL_Pelvane)" ]; }
status_says() { grep -q " $1" "$R/var/spool/pelvane-panel/status" 2>/dev/null; }

# 1. A corrupted package.
cp "$T/v1.deb" "$T/v1-corrupted.deb"
printf 'corrupted' | dd of="$T/v1-corrupted.deb" bs=1 seek=4000 conv=notrunc 2>/dev/null
publish "$v1" "$T/v1-corrupted.deb" "$T/v1.deb"
start_as_operator "$T/panel.log" QT_QPA_PLATFORM=offscreen http_proxy="$proxy" /opt/pelvane/PANEL_Pelvane
first=$started
wait_for 60 "the panel hands over to update.exe and ends" sh -c "! kill -0 $first 2>/dev/null"
wait $first
check "the hand-over ends the panel with status 0" test $? -eq 0
wait_for 120 "the update service answers" status_says failed
wait_for 60 "update.exe starts the old panel again, which gets past the version check" log_has db 1
check "the corrupted package was refused for its checksum" grep -q 'checksum mismatch' "$T/service.log"
check "the installed package is still $version, whole" \
    test "$(in_root dpkg-query -W -f='${Version} ${db:Status-Abbrev}' pelvane-panel)" = "$version ii "
check "dpkg has nothing half-installed" test -z "$(in_root dpkg --audit)"
check "the version file holds $v1 for the panel, marked held" \
    sh -c "grep -q '^$v1,held: pelvane-panel $version stays installed' '$R/opt/pelvane/Pelvane_pnversion.txt'"
err=$R/opt/pelvane/$(date +%Y%m).err
check "the failure is in the month's error file, in the panel's record layout" \
    sh -c "grep -q '^ERR NO(5) : update failed: checksum mismatch' '$err' &&
           grep -q '^ERR LOCATION : update.exe / update failed: checksum mismatch' '$err'"
check "the error file belongs to the panel's group" test "$(in_root stat -c %G "${err#"$R"}")" = pelvane
check "the old panel runs" panel_running
check "the plant's conf.ini is untouched" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"

# 2. A sound package of a higher version. The running panel is ended as by a crash; its
# session starts it again, and it finds the new version.
publish "$v2" "$T/v2.deb" "$T/v2.deb"
requests_before=$(grep -c 'pelvane-panel.deb$' "$T/updatehost.log")
old=$(pgrep -x PANEL_Pelvane)
kill -KILL $old
wait_for 30 "the old panel is gone" sh -c "! kill -0 $old 2>/dev/null"
# From here on only a panel that gets past the version check reaches the database port.
forget_log db
wait_for 120 "the update service installs $v2" status_says "installed $v2"
wait_for 60 "the new panel starts and gets past the version check" log_has db 1
check "dpkg has $v2 installed, whole" \
    test "$(in_root dpkg-query -W -f='${Version} ${db:Status-Abbrev}' pelvane-panel)" = "$v2 ii "
check "the version file is $v2's" test "$(cat "$R/opt/pelvane/Pelvane_pnversion.txt")" = "$v2"
check "the package was fetched once more" \
    test "$(grep -c 'pelvane-panel.deb$' "$T/updatehost.log")" -eq $((requests_before + 1))
check "the plant's conf.ini is kept over the package's changed one" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
check "the package's new conf.ini is set beside it" test -f "$R/etc/pelvane/conf.ini.dpkg-dist"
check "the new program has its capability again" \
    test "$(in_root getcap /opt/pelvane/PANEL_Pelvane)" = "/opt/pelvane/PANEL_Pelvane cap_sys_time=ep"
check "the new panel runs" panel_running
check "nothing is left in the update's download folder" \
    test -z "$(find "$R/var/lib/pelvane-panel" -mindepth 1 -name 'update.*')"

# 3. By hand, as root.
publish "$v3" "$T/v3.deb" "$T/v3.deb"
panels_before=$(pgrep -x PANEL_Pelvane | wc -l)
in_root env http_proxy="$proxy" /opt/pelvane/update.exe >"$T/by-hand.log" 2>&1 ||
    fail "update.exe run as root failed"
check "run by hand as root, update.exe installs $v3" \
    test "$(in_root dpkg-query -W -f='${Version} ${db:Status-Abbrev}' pelvane-panel)" = "$v3 ii "
check "and starts no panel" test "$(pgrep -x PANEL_Pelvane | wc -l)" -eq "$panels_before"
say "PASS"
