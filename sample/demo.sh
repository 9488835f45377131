#!/usr/bin/env bash
# The main job on the bundled sample tree: a copy of it is snapshot into a
# master file, a few entries change, and a compare reports them.
# Usage: sample/demo.sh [build/travo|build/travo-dos|build/travo-os2]
# travo (the default) prints the report; the faithful builds show their
# status box and, after a key, the report.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$top/build/travo}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/sample/tree" "$work/tree"
cd "$work"

# A few changes to the tree in directory $1.
change() {
    printf 'An edited line.\n' >> "$1/DOCS/NOTES.TXT"
    rm "$1/SRC/UTIL.C"
    printf 'new file\n' > "$1/SRC/NEW.C"
    mkdir "$1/BUILD" && printf 'object\n' > "$1/BUILD/MAIN.OBJ"
}

status=0
if [ "$(basename "$exe")" = travo ]; then
    echo "\$ travo create tree -x TMP"
    "$exe" create tree -x TMP || status=$?
    echo "create: exit status $status (0: master file tree.mst written)"
    change tree
    status=0
    echo "\$ travo compare tree"
    "$exe" compare tree || status=$?
    echo "compare: exit status $status (0: no changes, 2: changes found)"
    exit 0
fi

mv tree c
mkdir d ram
export TRAVO_DRIVES="C=$work/c;D=$work/d;R=$work/ram|RAMKO DISK"
cd c
"$exe" /MX C:\\ D:\\SAMPLE.MST /X TMP || status=$?
echo "create: exit status $status (3: master file written)"
change .
status=0
"$exe" /SDTAW C:\\ D:\\SAMPLE.MST D:\\SAMPLE.OUT || status=$?
echo "compare: exit status $status (0: no changes, 2: changes found)"
