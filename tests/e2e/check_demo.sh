#!/usr/bin/env bash
# The demo on each build given, away from any terminal (so no key wait):
# every create ends with 3 and every compare with 2, both builds count the
# same entries, since each sees the sample whole, and nothing comes on
# standard error.
#   check_demo.sh DEMO EXECUTABLE...
set -euo pipefail
demo=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
setsid -w "$demo" "$@" >"$out" 2>"$err"
fail() {
    echo "FAIL: $*" >&2
    cat "$out"
    exit 1
}
[ ! -s "$err" ] || fail "standard error: $(cat "$err")"
for what in "create: exit status 3" "compare: exit status 2" "Items :  13      Matches :   8"; do
    count=$(grep -c "$what" "$out" || true)
    [ "$count" -eq $# ] || fail "\"$what\" $count times for $# builds"
done
echo "demo checked on $# builds"
