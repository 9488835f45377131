#!/usr/bin/env bash
# The main job on the bundled sample tree, for each build given (default:
# the OS/2 build, then the DOS build): a copy of the tree is snapshot into a
# master file, a few entries change, and a compare shows the status box and,
# after a key, the report. Every name of the sample is one both builds hold.
# Usage: sample/demo.sh [EXECUTABLE...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$top/build/travo-os2" "$top/build/travo-dos"

demo() {
    local exe work status
    exe=$(realpath "$1")
    work=$(mktemp -d)
    # A subshell per build: the trap and the directory stay with it.
    (
        trap 'rm -rf "$work"' EXIT
        cp -r "$top/sample/tree" "$work/c"
        mkdir "$work/d" "$work/ram"
        export TRAVO_DRIVES="C=$work/c;D=$work/d;R=$work/ram|RAMKO DISK"
        cd "$work/c"
        echo "== $(basename "$exe")"

        status=0
        "$exe" /MX C:\\ D:\\SAMPLE.MST /X TMP || status=$?
        echo "create: exit status $status (3: master file written)"

        printf 'An edited line.\n' >> DOCS/NOTES.TXT
        rm SRC/UTIL.C
        printf 'new file\n' > SRC/NEW.C
        mkdir BUILD && printf 'object\n' > BUILD/MAIN.OBJ

        status=0
        "$exe" /SDTAW C:\\ D:\\SAMPLE.MST D:\\SAMPLE.OUT || status=$?
        echo "compare: exit status $status (0: no changes, 2: changes found)"
    )
}

for exe in "$@"; do
    demo "$exe"
done
