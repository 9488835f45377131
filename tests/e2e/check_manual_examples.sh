#!/usr/bin/env bash
# Runs the manual page's examples as a reader would, each travo command
# checked for a status of work done (0, 2 or 3), away from any terminal:
# the first and third under the first one's drive table with HOME a
# temporary directory holding the project, the second under a table whose
# drive C stands in for the root, /home/me/src made below it.
#   check_manual_examples.sh PAGE BUILD_DIR
set -euo pipefail
page=$1
bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/manual_blocks.sh"
[ -n "$(block 1)" ] && [ -n "$(block 2)" ] && [ -n "$(block 3)" ] || fail "fewer than three examples"

# Each travo line ends with its status checked; a failure names the line.
checked() {
    while IFS= read -r line; do
        case $line in
        travo-*) printf '%s || { s=$?; [ $s -eq 0 ] || [ $s -eq 2 ] || [ $s -eq 3 ] || { echo "status $s: %q" >&2; exit 1; }; }\n' "$line" "$line" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done
}

mkdir -p "$work/home/project/build" "$work/home/masters"
printf 'int main(void) { return 0; }\n' >"$work/home/project/main.c"
printf 'o\n' >"$work/home/project/main.o"
{ block 1; printf 'touch -d @946684800 "$HOME/masters/project.mst"\nprintf "new\\n" > "$HOME/project/new.c"\n'; block 3; } | checked >"$work/first.sh"
(cd "$work/home" && HOME=$work/home PATH="$bin:$PATH" setsid -w bash -e "$work/first.sh" >"$work/first.out" 2>&1) ||
    fail "examples 1 and 3: $(cat "$work/first.out")"
[ ! -e "$work/home/project/new.c" ] || fail "example 3 did not remove the extra"

mkdir -p "$work/root/home/me/src"
printf 'a\n' >"$work/root/home/me/src/a.c"
block 2 | checked >"$work/second.sh"
(cd "$work/root" && TRAVO_DRIVES="C=$work/root" PATH="$bin:$PATH" setsid -w bash -e "$work/second.sh" \
    >"$work/second.out" 2>&1) || fail "example 2: $(cat "$work/second.out")"
[ -s "$work/root/SRC.MST" ] || fail "example 2 wrote no SRC.MST"
echo "manual page examples checked"
