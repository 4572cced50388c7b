# Shared by the package tests (sourced). A test that needs a throwaway root calls
# enter_throwaway_root "$@" first: the script runs again in private mount, PID and
# network namespaces (so nothing it starts outlives it, and only its own loopback is
# reachable), where make_root builds a root from the running system: an overlay over /
# whose changes live in a tmpfs. The machine's own root is never written.
#
# Exit status: 0 pass, 1 fail, 77 skip (the machine cannot make such a root).

HERE=$(cd "$(dirname "$0")" && pwd)
SKIP=77

say() { printf '%s\n' "$*"; }
skip() {
    say "SKIP: $*"
    exit $SKIP
}
fail() {
    say "FAIL: $*" >&2
    # What the programs under test said, for the reader of the failure.
    for _f in "${T:-/nonexistent}"/*.log; do
        [ -s "$_f" ] || continue
        say "--- $(basename "$_f") (last lines)" >&2
        tail -n 30 "$_f" >&2
    done
    exit 1
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
    _what=$1
    shift
    "$@" || fail "$_what"
    say "ok: $_what"
}
# check_not DESCRIPTION COMMAND...: the command must fail.
check_not() {
    _what=$1
    shift
    if "$@"; then
        fail "$_what"
    fi
    say "ok: $_what"
}
# wait_for SECONDS DESCRIPTION COMMAND...: polls until the command succeeds.
wait_for() {
    _deadline=$(($(date +%s) + $1))
    _what=$2
    shift 2
    until "$@"; do
        [ "$(date +%s)" -lt "$_deadline" ] || fail "gave up waiting for: $_what"
        sleep 0.1
    done
    say "ok: $_what"
}

# The package under test, made by the package_build test.
package_file() {
    _deb=$(ls "$PACKAGE_DIR"/pelvane-panel_*.deb 2>/dev/null | head -n 1)
    [ -n "$_deb" ] || fail "no package in $PACKAGE_DIR (the package_build test makes it)"
    printf '%s\n' "$_deb"
}

enter_throwaway_root() {
    if [ -n "${PELVANE_TEST_TMP:-}" ]; then
        return 0
    fi
    [ "$(id -u)" -eq 0 ] || skip "making a throwaway root (unshare, overlay mount, chroot) needs root"
    command -v unshare >/dev/null || skip "unshare is missing"
    unshare --mount --pid --net --fork true 2>/dev/null ||
        skip "this machine refuses new mount, PID and network namespaces"
    tmp=$(mktemp -d /tmp/pelvane-pkgtest.XXXXXX)
    PELVANE_TEST_TMP=$tmp unshare --mount --pid --net --fork --mount-proc --propagation private \
        "$0" "$@"
    _status=$?
    # Everything in it was on a tmpfs of the namespace, gone with it.
    rm -rf "$tmp"
    exit $_status
}

# Makes the throwaway root R (an overlay over / with its changes in $UPPER).
make_root() {
    T=$PELVANE_TEST_TMP
    mount -t tmpfs -o mode=0755 pelvane-test "$T" || fail "cannot mount a tmpfs on $T"
    mkdir -p "$T/upper" "$T/work" "$T/root" "$T/host"
    UPPER=$T/upper
    R=$T/root
    mount -t overlay overlay -o "lowerdir=/,upperdir=$UPPER,workdir=$T/work" "$R" ||
        skip "cannot mount an overlay over / (lowerdir=/)"
    mount -t proc proc "$R/proc"
    mount --rbind /dev "$R/dev"
    mount --rbind /sys "$R/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$R/tmp"
    mount -t tmpfs -o mode=0755 tmpfs "$R/run"
    ip link set lo up || fail "cannot bring up the loopback of the test's network namespace"
    export DEBIAN_FRONTEND=noninteractive
    # The root starts without a driver entry "SQL Server", whatever the machine has.
    _n=0
    while in_root odbcinst -q -d -n "SQL Server" >/dev/null 2>&1 && [ $_n -lt 50 ]; do
        in_root odbcinst -u -d -n "SQL Server" >/dev/null 2>&1
        _n=$((_n + 1))
    done
}

in_root() { chroot "$R" "$@"; }

# Installs a package file into the throwaway root with dpkg (its dependencies are
# those of the running system, which the build machine has).
install_package() {
    cp "$1" "$R/tmp/" || fail "cannot copy $1 into the root"
    in_root dpkg -i "/tmp/$(basename "$1")" >"$T/dpkg.log" 2>&1 || {
        cat "$T/dpkg.log"
        fail "dpkg -i $(basename "$1") failed"
    }
}

# A user of the panel's group, as the plant's kiosk user would be.
add_operator() {
    in_root useradd --create-home --groups pelvane --shell /bin/sh kiosk || fail "cannot add the user kiosk"
    in_root install -d -o kiosk -g kiosk -m 0700 /tmp/kiosk-runtime
}

# as_operator COMMAND...: runs as the user kiosk in the root.
as_operator() {
    chroot "$R" setpriv --reuid=kiosk --regid=kiosk --init-groups --reset-env \
        env XDG_RUNTIME_DIR=/tmp/kiosk-runtime "$@"
}
# start_as_operator LOG COMMAND...: the same in the background; $started is the
# command's own process (each step execs the next).
start_as_operator() {
    _log=$1
    shift
    (exec chroot "$R" setpriv --reuid=kiosk --regid=kiosk --init-groups --reset-env \
        env XDG_RUNTIME_DIR=/tmp/kiosk-runtime "$@" >"$_log" 2>&1) &
    started=$!
}

# start_loopback NAME http DIR | NAME tcp: a loopback server; sets NAME_PORT, its log in $T/NAME.log.
start_loopback() {
    _name=$1
    shift
    rm -f "$T/$_name.port"
    : >"$T/$_name.log"
    if [ "$1" = http ]; then
        python3 "$HERE/loopback.py" http "$2" "$T/$_name.port" "$T/$_name.log" &
    else
        python3 "$HERE/loopback.py" tcp "$T/$_name.port" "$T/$_name.log" &
    fi
    wait_for 20 "the loopback server $_name listens" test -s "$T/$_name.port"
    eval "${_name}_PORT=\$(cat \"\$T/\$_name.port\")"
}

# Lines in a loopback server's log; log_has NAME N: at least N of them.
log_lines() { wc -l <"$T/$1.log"; }
log_has() { [ "$(log_lines "$1")" -ge "$2" ]; }
# Empties a loopback server's log (it appends line by line).
forget_log() { : >"$T/$1.log"; }

# A copy of the package as another version (what a newer build would carry): the control
# file's version and the version file. With a fourth argument, the shipped conf.ini
# gains that comment line, as a release that changes the default settings would.
repack() {
    _src=$1
    _version=$2
    _out=$3
    _dir=$(mktemp -d "$T/repack.XXXXXX")
    dpkg-deb -R "$_src" "$_dir" || fail "cannot unpack $_src"
    sed -i "s/^Version: .*/Version: $_version/" "$_dir/DEBIAN/control"
    printf '%s\n' "$_version" >"$_dir/opt/pelvane/Pelvane_pnversion.txt"
    if [ -n "${4:-}" ]; then
        printf '; %s\n' "$4" >>"$_dir/etc/pelvane/conf.ini"
    fi
    (cd "$_dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
        xargs -0 md5sum >DEBIAN/md5sums) || fail "cannot rewrite md5sums"
    dpkg-deb --root-owner-group -b "$_dir" "$_out" >/dev/null || fail "cannot build $_out"
    rm -rf "$_dir"
}
