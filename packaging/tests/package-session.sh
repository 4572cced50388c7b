#!/bin/sh
# The kiosk session's supervisor loop (pelvane-panel-session --loop), with a stand-in for
# the panel: an end with status 1 (a start-up failure) or a crash starts it again, the
# operator's "종료" (status 0) ends the session's panel for good.
# Usage: package-session.sh SESSION-SCRIPT
set -u
. "$(dirname "$0")/lib.sh"
session=$1
T=$(mktemp -d /tmp/pelvane-session.XXXXXX)
trap 'rm -rf "$T"' EXIT
# The stand-in ends each run as its line in $T/ends says: a status, or "crash".
cat >"$T/panel" <<'PANEL'
#!/bin/sh
dir=$(dirname "$0")
runs=$(($(cat "$dir/runs" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$dir/runs"
end=$(sed -n "${runs}p" "$dir/ends")
[ "$end" = crash ] && kill -SEGV $$
exit "${end:-0}"
PANEL
chmod +x "$T/panel"

# run ENDS...: runs the session over the stand-in ending as listed; sets runs and status.
run() {
    printf '%s\n' "$@" >"$T/ends"
    rm -f "$T/runs"
    timeout 60 "$session" --loop --pause 0 "$T/panel" 2>"$T/session.log"
    status=$?
    runs=$(cat "$T/runs")
}
run 0
check "the operator's 종료 ends it after one run (runs $runs, status $status)" test "$runs/$status" = 1/0
run 1 crash 1 0
check "start-up failures and a crash start it again until 종료 (runs $runs, status $status)" \
    test "$runs/$status" = 4/0
check "each restart is told on standard error" test "$(grep -c 'starting it again' "$T/session.log")" -eq 3
check "the crash is told with its status" grep -q 'ended with status 139' "$T/session.log"
say "PASS"
