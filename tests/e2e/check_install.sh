#!/usr/bin/env bash
# Checks an installed TRAVO: exactly the expected files, the manual pages
# compressed, each under its own title, both executables working from there;
# for an install, that removing what its manifest lists leaves nothing; for
# the package, its copyright and changelog and, where lintian is installed,
# no lintian error.
#   check_install.sh --install BUILD_DIR VERSION   cmake --install into a temporary prefix
#   check_install.sh --deb PACKAGE.deb VERSION     dpkg -x into a temporary root
#   check_install.sh --package BUILD_DIR VERSION   cpack -G DEB into a temporary directory, then as --deb
# Exits 77 (skipped) when a tool the check needs is missing.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 --install BUILD_DIR|--deb DEB|--package BUILD_DIR VERSION" >&2; exit 2; }
mode=$1 source=$2 version=$3
work=$(mktemp -d)
# cmake --install and cpack both rewrite the build's install_manifest.txt,
# which may list a real installation: it is put back as it was.
build_dir=
[ "$mode" = --deb ] || build_dir=$source
if [ -n "$build_dir" ] && [ -f "$build_dir/install_manifest.txt" ]; then
    cp -p "$build_dir/install_manifest.txt" "$work/install_manifest.txt"
fi
restore() {
    if [ -f "$work/install_manifest.txt" ]; then
        cp -p "$work/install_manifest.txt" "$build_dir/install_manifest.txt"
    elif [ -n "$build_dir" ]; then
        rm -f "$build_dir/install_manifest.txt"
    fi
    rm -rf "$work"
}
trap restore EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
need() { command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }; }

case "$mode" in
--install)
    "${CMAKE:-cmake}" --install "$source" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
        fail "cmake --install: $(cat "$work/install.log")"
    prefix=$work/prefix
    ;;
--package)
    need "${CPACK:-cpack}"
    need dpkg-deb
    "${CPACK:-cpack}" -G DEB --config "$source/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$work/cpack.log")"
    debs=("$work"/package/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
    mode=--deb source=${debs[0]}
    ;;
esac
if [ "$mode" = --deb ]; then
    need dpkg-deb
    info=$(dpkg-deb --field "$source" Package Version Section Maintainer Depends)
    for field in "Package: travo" "Version: $version" "Section: utils" "Maintainer: " "Depends: .*libc6.*libstdc++6"; do
        grep -q "^$field" <<<"$info" || fail "package field \"$field\" missing in: $info"
    done
    dpkg-deb -x "$source" "$work/root"
    prefix=$work/root/usr
    # Nothing outside /usr.
    extra=$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
    [ -z "$extra" ] || fail "package holds $extra outside usr"
elif [ "$mode" != --install ]; then
    echo "unknown mode $mode" >&2
    exit 2
fi

expected="bin/travo
bin/travo-dos
bin/travo-os2
share/bash-completion/completions/travo
share/doc/travo/README.md
share/doc/travo/changelog.gz
share/doc/travo/copyright
share/man/man1/travo-dos.1.gz
share/man/man1/travo-os2.1.gz
share/man/man1/travo.1.gz"
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
for exe in travo travo-dos travo-os2; do
    [ -x "$prefix/bin/$exe" ] || fail "$exe is not executable"
done
for gz in share/man/man1/travo.1.gz share/man/man1/travo-dos.1.gz share/man/man1/travo-os2.1.gz share/doc/travo/changelog.gz; do
    gzip -t "$prefix/$gz" || fail "$gz is not gzip"
done
grep -q "Copyright" "$prefix/share/doc/travo/copyright" || fail "the copyright file names no copyright"

# The manual page under both names, as man finds them.
if command -v man >/dev/null; then
    for name in travo-dos travo-os2; do
        page=$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$name" 2>&1) || fail "man $name: $page"
        grep -q "TRAVO_DRIVES" <<<"$page" || fail "man $name shows no drive table"
        grep -q "EXIT STATUS" <<<"$page" || fail "man $name shows no exit statuses"
        title=$(head -n 1 <<<"$page")
        grep -q "^${name^^}(1)" <<<"$title" || fail "man $name is titled: $title"
    done
    page=$(MANPATH="$prefix/share/man" MANWIDTH=80 man travo 2>&1) || fail "man travo: $page"
    grep -q "JSON LINES" <<<"$page" || fail "man travo shows no JSON Lines"
    grep -q "EXIT STATUS" <<<"$page" || fail "man travo shows no exit statuses"
fi

# The completion offers the subcommands and a subcommand's options.
words=$(bash -c '. "$1"; COMP_WORDS=(travo c); COMP_CWORD=1; _travo; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/travo") || fail "the bash completion does not load"
[ "$words" = "create compare" ] || fail "the completion of \"travo c\" gave \"$words\""
words=$(bash -c '. "$1"; COMP_WORDS=(travo compare --dr); COMP_CWORD=2; _travo; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/travo")
[ "$words" = "--dry-run" ] || fail "the completion of \"travo compare --dr\" gave \"$words\""

# Both executables: --version, --help, and a create and two compares on a
# tiny tree through the drive table.
mkdir -p "$work/c/SRC" "$work/d"
printf 'hello\n' >"$work/c/SRC/A.TXT"
for exe in travo-dos travo-os2; do
    bin=$prefix/bin/$exe
    out=$("$bin" --version) || fail "$exe --version failed"
    [ "$out" = "$exe $version" ] || fail "$exe --version printed \"$out\""
    out=$("$bin" --help) || fail "$exe --help failed"
    grep -q "Default Options - /SDTAW" <<<"$out" || fail "$exe --help printed no help pages"
    status=0
    (cd "$work/c" && TRAVO_DRIVES="C=$work/c;D=$work/d" "$bin" /MX 'C:\' 'D:\T.MST' >/dev/null 2>&1) || status=$?
    [ $status -eq 3 ] || fail "$exe create: status $status"
    status=0
    (cd "$work/c" && TRAVO_DRIVES="C=$work/c;D=$work/d" "$bin" /SDTAB 'C:\' 'D:\T.MST' 'D:\T.OUT' >/dev/null 2>&1) || status=$?
    [ $status -eq 0 ] || fail "$exe compare of an unchanged tree: status $status"
    printf 'hello again\n' >"$work/c/SRC/B.TXT"
    status=0
    (cd "$work/c" && TRAVO_DRIVES="C=$work/c;D=$work/d" "$bin" /SDTAB 'C:\' 'D:\T.MST' 'D:\T.OUT' >/dev/null 2>&1) || status=$?
    [ $status -eq 2 ] || fail "$exe compare with a new file: status $status"
    grep -q "Extra File" "$work/d/T.OUT" || fail "$exe report names no extra file"
    rm "$work/c/SRC/B.TXT"
done
# travo: a create and two compares on the same tree, from its own directory.
bin=$prefix/bin/travo
out=$("$bin" --version) || fail "travo --version failed"
[ "$out" = "travo $version" ] || fail "travo --version printed \"$out\""
"$bin" --help | grep -q "usage: travo create" || fail "travo --help printed no usage"
(cd "$work/c" && "$bin" create -q) || fail "travo create failed"
[ -f "$work/c/c.mst" ] || fail "travo create wrote no c.mst"
(cd "$work/c" && "$bin" compare -q) || fail "travo compare of an unchanged tree failed"
printf 'new\n' >"$work/c/SRC/C.TXT"
status=0
(cd "$work/c" && "$bin" compare >"$work/travo.out") || status=$?
[ $status -eq 2 ] || fail "travo compare with a new file: status $status"
grep -q "^extra file .* 'SRC/C.TXT'\$" "$work/travo.out" || fail "travo's report names no extra file"

if [ "$mode" = --install ]; then
    # What the manifest lists, directories after their files: nothing is left.
    xargs -d '\n' rm -d <"$build_dir/install_manifest.txt" || fail "removing what the manifest lists"
    [ ! -e "$prefix" ] || fail "left after the removal: $(cd "$prefix" && find . | sed 1d)"
elif command -v lintian >/dev/null; then
    lintian --fail-on error "$source" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
else
    echo "lintian is not installed: the package was not linted"
fi
echo "installed tree ($mode) checked"
