#!/bin/sh
# Installs the package into a throwaway root and checks what a plant's PC gets: files,
# owners, modes, the ODBC driver entry, the clock capability, the unit files; then
# starts the installed panel as a member of the panel's group, headless, against a
# database server that is down: it leaves conf.ini as the plant wrote it, reaches the
# server through the registered driver, shows its start-up failure boxes and ends
# with status 1 (which the kiosk session restarts).
set -u
. "$(dirname "$0")/lib.sh"
enter_throwaway_root "$@"
make_root
deb=$(package_file)
install_package "$deb"

# owner:group mode of a path in the root
stat_of() { in_root stat -c '%U:%G %a' "$1"; }
expect_stat() {
    actual=$(stat_of "$1")
    [ "$actual" = "$2" ] || fail "$1 is $actual, expected $2"
    say "ok: $1 is $2"
}

expect_stat /opt/pelvane "root:pelvane 3775"
expect_stat /opt/pelvane/PANEL_Pelvane "root:pelvane 750"
expect_stat /opt/pelvane/update.exe "root:root 755"
expect_stat /opt/pelvane/Pelvane_pnversion.txt "root:root 644"
expect_stat /etc/pelvane/conf.ini "root:pelvane 440"
expect_stat /var/spool/pelvane-panel "root:pelvane 1770"
check "the program folder's conf.ini is the configuration file in /etc" \
    test "$(in_root readlink /opt/pelvane/conf.ini)" = /etc/pelvane/conf.ini
check "conf.ini is a dpkg conffile" \
    sh -c "chroot '$R' dpkg-query -W -f='\${Conffiles}' pelvane-panel | grep -q '/etc/pelvane/conf.ini '"
version=$(dpkg-deb --field "$deb" Version)
check "Pelvane_pnversion.txt holds the package's version $version" \
    test "$(cat "$R/opt/pelvane/Pelvane_pnversion.txt")" = "$version"
check "the group pelvane is a system group" test "$(in_root getent group pelvane | cut -d: -f3)" -lt 1000
check "the program has the capability CAP_SYS_TIME and nothing else" \
    test "$(in_root getcap /opt/pelvane/PANEL_Pelvane)" = "/opt/pelvane/PANEL_Pelvane cap_sys_time=ep"
check "the ODBC driver SQL Server is registered once, pointing at FreeTDS" \
    sh -c "chroot '$R' odbcinst -q -d -n 'SQL Server' | grep -qx 'Driver=libtdsodbc.so' &&
           chroot '$R' odbcinst -q -d -n 'SQL Server' | grep -qx 'UsageCount=1'"
check "the update host the panel was built for is where update.exe looks" \
    test -s "$R/usr/share/pelvane-panel/update-host"
check "the update watch is enabled" test -L "$R/etc/systemd/system/paths.target.wants/pelvane-update.path"

# The unit files, checked by systemd against the installed programs they start.
if in_root systemd-analyze verify /lib/systemd/system/pelvane-update.path \
    /lib/systemd/system/pelvane-update.service >"$T/verify.log" 2>&1 &&
    mkdir -p "$R/tmp/root-runtime" &&
    in_root env XDG_RUNTIME_DIR=/tmp/root-runtime systemd-analyze verify --user \
        /usr/lib/systemd/user/pelvane-panel.service >>"$T/verify.log" 2>&1; then
    say "ok: systemd-analyze verify accepts the units"
else
    cat "$T/verify.log"
    fail "systemd-analyze verify rejects the units"
fi
if grep -i pelvane "$T/verify.log"; then
    fail "systemd-analyze verify warns about the units"
fi

# What the panel's group may do in the program folder, and what others may not.
add_operator
in_root useradd --create-home --shell /bin/sh visitor || fail "cannot add the user visitor"
# as_user USER SCRIPT: a shell script run by that user in the root.
as_user() { chroot "$R" setpriv --reuid="$1" --regid="$1" --init-groups --reset-env sh -c "$2" 2>/dev/null; }
check "the group writes a month's error file in the program folder" as_user kiosk 'echo x >>/opt/pelvane/209901.err'
check "the error file belongs to the group" test "$(stat_of /opt/pelvane/209901.err | cut -d' ' -f1)" = kiosk:pelvane
check_not "the group cannot remove the program" as_user kiosk 'rm /opt/pelvane/PANEL_Pelvane'
check_not "the group cannot remove the conf.ini link" as_user kiosk 'rm /opt/pelvane/conf.ini'
check_not "the group cannot write conf.ini" as_user kiosk 'echo x >>/etc/pelvane/conf.ini'
check_not "the group cannot write the version file" as_user kiosk 'echo 9 >/opt/pelvane/Pelvane_pnversion.txt'
check "the group reads conf.ini" as_user kiosk 'cat /etc/pelvane/conf.ini >/dev/null'
check_not "others cannot read conf.ini (it holds the password)" as_user visitor 'cat /etc/pelvane/conf.ini'
check_not "others cannot run the program" as_user visitor 'test -x /opt/pelvane/PANEL_Pelvane'
check_not "others cannot write in the program folder" as_user visitor 'echo x >>/opt/pelvane/209902.err'
check "the files the group could not touch are all there" \
    test -x "$R/opt/pelvane/PANEL_Pelvane" -a -L "$R/opt/pelvane/conf.ini"
rm -f "$R/opt/pelvane/209901.err"

# The plant's settings: a database server that is down, on loopback.
start_loopback db tcp
mkdir -p "$T/publish/Pelvane"
start_loopback updatehost http "$T/publish"
printf '%s\n' "$version" >"$T/publish/Pelvane/Pelvane_pnversion.txt"
sed -i "s/^IMIP=.*/IMIP=127.0.0.1,$db_PORT/; s/^DBPWD=.*/DBPWD=plant-secret/" "$R/etc/pelvane/conf.ini"
cp "$R/etc/pelvane/conf.ini" "$T/conf.plant"
ls -A "$R/opt/pelvane" >"$T/folder.before"

panel_env="QT_QPA_PLATFORM=offscreen http_proxy=http://127.0.0.1:$updatehost_PORT"
# shellcheck disable=SC2086
start_as_operator "$T/panel.log" $panel_env /opt/pelvane/PANEL_Pelvane
panel=$started
wait_for 60 "the installed panel reaches the database server through the driver entry" \
    log_has db 1
check "the panel fetched the published version from the update host" \
    grep -qx /Pelvane/Pelvane_pnversion.txt "$T/updatehost.log"
check "the panel runs with CAP_SYS_TIME in effect" \
    sh -c "test \$(( 0x\$(sed -n 's/^CapEff:[[:space:]]*//p' /proc/$panel/status) & 0x2000000 )) -ne 0"
check "the panel is waiting in its failure box, not crashed" kill -0 "$panel"
check "the start-up rewrite left the plant's conf.ini as it stands" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
ls -A "$R/opt/pelvane" >"$T/folder.after"
check "the failed rewrite left no file behind in the program folder" cmp -s "$T/folder.before" "$T/folder.after"
kill "$panel"
wait "$panel" 2>/dev/null
check "the ended panel is gone" sh -c "! kill -0 $panel 2>/dev/null"

# A panel started by root (by mistake) leaves conf.ini alone too: it has no write permission.
start_as_root() {
    (exec chroot "$R" env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
        "http_proxy=http://127.0.0.1:$updatehost_PORT" /opt/pelvane/PANEL_Pelvane >"$T/panel-root.log" 2>&1) &
    started=$!
}
forget_log db
start_as_root
panel=$started
wait_for 60 "a panel started by root reaches the database server" log_has db 1
check "it left conf.ini as the plant wrote it" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
kill "$panel"
wait "$panel" 2>/dev/null
# Root's instance lock and error files would keep the group's panel out.
in_root sh -c 'rm -f /opt/pelvane/*.err /tmp/PANEL_Pelvane-*.lock'

# The same on a display, where the failure boxes can be answered: status 1.
forget_log db
in_root Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$R/tmp/display" >"$T/xvfb.log" 2>&1 &
wait_for 30 "Xvfb runs" test -s "$R/tmp/display"
display=:$(cat "$R/tmp/display")
start_as_operator "$T/panel-x.log" DISPLAY="$display" "http_proxy=http://127.0.0.1:$updatehost_PORT" \
    /opt/pelvane/PANEL_Pelvane
panel=$started
# The shown windows of a title. xdotool's own search does not match Korean titles, so
# the names are compared here.
x() { in_root env DISPLAY="$display" xdotool "$@"; }
windows_titled() {
    for window in $(x search --onlyvisible --name . 2>/dev/null); do
        [ "$(x getwindowname "$window" 2>/dev/null)" = "$1" ] && echo "$window"
    done
}
box_shows() { [ -n "$(windows_titled "$1")" ]; }
# answer TITLE DESCRIPTION CONDITION...: presses Return in the shown windows of that title
# until the condition holds (a box may show a moment after the splash that shares the
# program's title; Return does nothing on the splash).
answer() {
    title=$1
    what=$2
    shift 2
    deadline=$(($(date +%s) + 60))
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "gave up answering \"$title\" until $what"
        for window in $(windows_titled "$title"); do
            x windowfocus --sync "$window" key Return 2>/dev/null
        done
        sleep 0.2
    done
    say "ok: answered \"$title\": $what"
}
panel_ended() { ! kill -0 "$panel" 2>/dev/null; }
wait_for 60 "the panel reaches the database server again" log_has db 1
answer PANEL_Pelvane "the failure box \"에러\" shows" box_shows 에러
answer 에러 "the panel ends" panel_ended
wait "$panel"
status=$?
check "the panel ends with status 1 after its start-up failure (status $status)" test "$status" -eq 1
check "conf.ini is still the plant's" cmp -s "$T/conf.plant" "$R/etc/pelvane/conf.ini"
say "PASS"
