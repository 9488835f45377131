#!/usr/bin/env bash
# Runs a test that starts the executables itself (a script, the terminal
# tests) in a sanitizer build: every report of a program it starts goes to
# a directory of the test's own, the program ending with STATUS, which no
# check accepts; a report fails the test and is shown.
#   sanitizer_guard.sh STATUS COMMAND...
set -uo pipefail
status_on_report=$1
shift
logs=$(mktemp -d) || exit 1
trap 'rm -rf "$logs"' EXIT
ours="exitcode=$status_on_report:log_path=$logs/report"
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS; do
    export "$name=${!name:+${!name}:}$ours"
done
"$@"
status=$?
shopt -s nullglob
reports=("$logs"/report*)
if [ ${#reports[@]} -gt 0 ]; then
    for report in "${reports[@]}"; do
        echo "FAIL: a sanitizer reported in a started program (${report##*/}):"
        cat "$report"
    done
    exit 1
fi
exit "$status"
