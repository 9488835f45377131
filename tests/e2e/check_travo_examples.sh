#!/usr/bin/env bash
# Runs every example of travo's manual page as a reader would, with HOME a
# scratch directory: the shell lines under bash -e, each travo command
# checked for a status of work done (0 or 2); the crontab entry as cron runs
# it, by /bin/sh with an empty environment but HOME and no terminal, after
# checking that it is one line crontab takes.
#   check_travo_examples.sh PAGE BUILD_DIR
set -euo pipefail
page=$1
bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/manual_blocks.sh"
[ "$(cut -f1 "$work/blocks" | sort -u | wc -l)" -eq 5 ] || fail "not the five examples this check knows"

checked() {
    while IFS= read -r line; do
        case $line in
        travo\ *) printf '%s || { s=$?; [ $s -eq 2 ] || { echo "status $s: %q" >&2; exit 1; }; }\n' "$line" "$line" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done
}
home=$work/home
mkdir -p "$home/src/.cache" "$home/src/lib"
printf 'int main(void) { return 0; }\n' >"$home/src/main.c"
printf 'cached\n' >"$home/src/.cache/x"
run_home() { (cd "$home" && env -i HOME="$home" PATH="$bin:/usr/bin:/bin" setsid -w bash -e "$@") }

# 1: the snapshot, and a compare that finds what changed since.
{ block 1 | sed -n 1,2p; echo 'printf "new\n" > ~/src/lib/new.c'; block 1 | sed -n '3,$p'; } | checked >"$work/1.sh"
run_home "$work/1.sh" >"$work/1.out" 2>&1 || fail "example 1: $(cat "$work/1.out")"
grep -q "^extra file .* 'lib/new\.c'\$" "$work/1.out" || fail "example 1 reported no change: $(cat "$work/1.out")"

# 2: one crontab line, five time fields, no % (cron's newline) and no
# backslash at its end; its command as cron runs it, travo installed where
# the line's PATH says (here the build directory stands in for it).
[ "$(block 2 | wc -l)" -eq 1 ] || fail "the crontab entry is not one line"
entry=$(block 2)
[[ $entry =~ ^([0-9*,/-]+\ ){5}[^\ ] ]] || fail "no five time fields: $entry"
case $entry in *%* | *\\) fail "crontab would cut the entry: $entry" ;; esac
command=$(printf '%s\n' "$entry" | cut -d' ' -f6-)
command=${command/PATH=\/usr\/local\/bin:/PATH=$bin:}
out=$(cd / && env -i HOME="$home" setsid -w /bin/sh -c "$command" </dev/null 2>&1) || fail "cron entry: $out"
case $out in "travo: status 2 (2 changed"*) ;; *) fail "cron entry said: $out" ;; esac
[ -s "$home/snapshots/src.jsonl" ] || fail "cron entry wrote no JSON Lines"
tail -n 1 "$home/snapshots/src.jsonl" | grep -q '"status":2}}$' || fail "cron entry's JSON has no summary"

# 3 and 4: a build tree cleaned back to its snapshot, then a copy of it.
# Extras made right after a create are kept by the keep rule: the master
# file is aged (its time and its origin line's) before make adds them.
mkdir -p "$home/build"
printf 'o\n' >"$home/build/kept.o"
printf 'all:\n\ttouch build/new.o\n' >"$home/Makefile"
age='sed -i "s/^\(\/\/travo-origin .*\) [0-9]*\.[0-9]*\r$/\1 946684800.000000000\r/" build.mst && touch -d @946684800 build.mst'
{ block 3 | sed -n 1p; echo "$age"; block 3 | sed -n '2,$p'; } | checked >"$work/3.sh"
run_home "$work/3.sh" >"$work/3.out" 2>&1 || fail "example 3: $(cat "$work/3.out")"
grep -qx "would_remove file 'new.o'" "$work/3.out" || fail "example 3's dry run listed nothing: $(cat "$work/3.out")"
[ ! -e "$home/build/new.o" ] && [ -e "$home/build/kept.o" ] || fail "example 3 did not remove only the extra"
cp -a "$home/build" "$home/build-copy"
printf 'o\n' >"$home/build-copy/new.o"
block 4 | checked >"$work/4.sh"
run_home "$work/4.sh" >"$work/4.out" 2>&1 || fail "example 4: $(cat "$work/4.out")"
[ ! -e "$home/build-copy/new.o" ] && [ -e "$home/build-copy/kept.o" ] || fail "example 4 did not remove only the extra"
# 5: two crontab lines, a snapshot a day and a diff on Fridays: each one
# line with five time fields, its % escaped as crontab needs (cron passes
# \% on as %), run as cron runs it; the week's change found in the JSON.
[ "$(block 5 | wc -l)" -eq 2 ] || fail "not two crontab entries"
as_cron() {
    local entry=$1 command
    [[ $entry =~ ^([0-9*,/-]+\ ){5}[^\ ] ]] || fail "no five time fields: $entry"
    case ${entry//\\%/} in *%* | *\\) fail "crontab would cut the entry: $entry" ;; esac
    command=$(printf '%s\n' "$entry" | cut -d' ' -f6-)
    command=${command//\\%/%}
    command=${command/PATH=\/usr\/local\/bin:/PATH=$bin:}
    (cd / && env -i HOME="$home" setsid -w /bin/sh -c "$command" </dev/null 2>&1)
}
snapshot() {
    local made
    out=$(as_cron "$(block 5 | sed -n 1p)") || fail "snapshot entry: $out"
    [ -z "$out" ] || fail "snapshot entry said: $out"
    made=$home/snapshots/src-$(date +%a).mst
    [ -s "$made" ] || fail "snapshot entry wrote no $made"
    # Today's name, whatever day the check runs; the day asked for in the end.
    mv "$made" "$work/$1.mst"
}
mkdir -p "$home/snapshots"
snapshot Mon
printf 'later\n' >"$home/src/later.c"
snapshot Fri
mv "$work/Mon.mst" "$work/Fri.mst" "$home/snapshots/" && mv "$home/snapshots/Mon.mst" "$home/snapshots/src-Mon.mst" &&
    mv "$home/snapshots/Fri.mst" "$home/snapshots/src-Fri.mst"
out=$(as_cron "$(block 5 | sed -n 2p)") || fail "diff entry: $out"
[ -z "$out" ] || fail "diff entry said: $out"
grep -q '"kind":"extra","type":"file","path":"later.c"' "$home/snapshots/week.jsonl" || fail "the diff found no change"
tail -n 1 "$home/snapshots/week.jsonl" | grep -q '"status":2}}$' || fail "the diff's JSON has no summary of changes"
echo "travo's manual page examples checked"
