#!/bin/sh
# Builds the Debian package from this build tree (as scripts/package does) into
# PACKAGE_DIR for the other package tests, and checks its control fields: the panel's
# version, and dependencies both computed from the program and loaded at run time.
# Usage: package-build.sh CPACK CPACK-CONFIG VERSION
set -u
. "$(dirname "$0")/lib.sh"
cpack=$1
config=$2
expected=$3
rm -rf "$PACKAGE_DIR"
mkdir -p "$PACKAGE_DIR"
"$cpack" --config "$config" -B "$PACKAGE_DIR" >"$PACKAGE_DIR/cpack.log" 2>&1 || {
    cat "$PACKAGE_DIR/cpack.log"
    fail "cpack failed (is PANEL_Pelvane built?)"
}
deb=$(package_file)
check "the package is pelvane-panel" test "$(dpkg-deb --field "$deb" Package)" = pelvane-panel
check "its version is the panel's, $expected" test "$(dpkg-deb --field "$deb" Version)" = "$expected"
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libqt6core6 libqt6widgets6 libqt6sql6 libqt6sql6-odbc tdsodbc unixodbc odbcinst fonts-nanum \
    libcap2-bin adduser curl; do
    check "it depends on $dep" sh -c "printf '%s' '$depends' | tr ',' '\n' | sed 's/^ *//' | grep -Eq '^$dep( |$)'"
done
check "the program in it is stripped" sh -c "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./opt/pelvane/PANEL_Pelvane |
    file - | grep -q ', stripped'"
say "PASS"
