#!/usr/bin/env bash
# The main job on the bundled sample tree, for each executable given
# (default: travo, then the OS/2 build, then the DOS build): a copy of the
# tree is snapshot into a master file, a few entries change, and a compare
# reports them. travo prints the report; the faithful builds show their
# status box and, after a key, the report. Every name of the sample is one
# each build holds.
# Usage: sample/demo.sh [EXECUTABLE...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$top/build/travo" "$top/build/travo-os2" "$top/build/travo-dos"

# The copy's entries all at one time, so that what the compare finds does
# not hang on the clock.
stamp=202612221020.30
settle() {
    find "$1" -exec touch -h -t "$stamp" {} +
}

# A few changes to the tree in the working directory. A directory's date is
# then put back: on a DOS disk it stays when entries come and go, on Linux
# it moves, and SRC would match or not by whether a two-second tick fell
# between the copy and the changes.
change() {
    printf 'An edited line.\n' >> DOCS/NOTES.TXT
    rm SRC/UTIL.C
    printf 'new file\n' > SRC/NEW.C
    mkdir BUILD && printf 'object\n' > BUILD/MAIN.OBJ
    find . -type d -exec touch -t "$stamp" {} +
}

demo() {
    local exe work status
    exe=$(realpath "$1")
    work=$(mktemp -d)
    # A subshell per executable: the trap and the directory stay with it.
    (
        trap 'rm -rf "$work"' EXIT
        echo "== $(basename "$exe")"
        status=0
        if [ "$(basename "$exe")" = travo ]; then
            cp -r "$top/sample/tree" "$work/tree"
            settle "$work/tree"
            cd "$work"
            echo "\$ travo create tree -x TMP"
            "$exe" create tree -x TMP || status=$?
            echo "create: exit status $status (0: master file tree.mst written)"
            (cd tree && change)
            status=0
            echo "\$ travo compare tree"
            "$exe" compare tree || status=$?
            echo "compare: exit status $status (0: no changes, 2: changes found)"
            exit 0
        fi
        cp -r "$top/sample/tree" "$work/c"
        settle "$work/c"
        mkdir "$work/d" "$work/ram"
        export TRAVO_DRIVES="C=$work/c;D=$work/d;R=$work/ram|RAMKO DISK"
        cd "$work/c"
        "$exe" /MX C:\\ D:\\SAMPLE.MST /X TMP || status=$?
        echo "create: exit status $status (3: master file written)"
        change
        status=0
        "$exe" /SDTAW C:\\ D:\\SAMPLE.MST D:\\SAMPLE.OUT || status=$?
        echo "compare: exit status $status (0: no changes, 2: changes found)"
    )
}

for exe in "$@"; do
    demo "$exe"
done
