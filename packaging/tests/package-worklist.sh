#!/bin/sh
# The place for the check that the installed panel, started headless against
# pelvane-trial --serve, shows its work-order list. It waits for --serve: until the
# trial program offers it, this test skips; once it does, it fails until the check is
# written here (install as package-install.sh does, point conf.ini's IMIP at the
# --serve endpoint, remove the program's capability so that the panel cannot set this
# machine's clock, start the panel and see the list's statements reach the endpoint).
# Usage: package-worklist.sh PELVANE-TRIAL
set -u
. "$(dirname "$0")/lib.sh"
"$1" --help 2>&1 | grep -q -- '--serve' || skip "pelvane-trial has no --serve yet: the work-order-list check waits for it"
fail "pelvane-trial --serve exists: write the work-order-list check in $0"
