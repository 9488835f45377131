#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that are missing for one purpose:
#   build  cmake, make, g++, pkg-config and the digests' libraries (OpenSSL's
#          libcrypto, libxxhash): enough to build and run the program
#   test   build, plus GoogleTest, tmux, python3 and mtree (the NetBSD one, which
#          the name tests hold travo against): enough to run every test
#   ci     test, plus clang with its sanitizer and fuzzer runtime, clang-format, the manual
#          page tools, dpkg-dev, file and lintian: everything .ci/run does
# Prints nothing when everything is there. Needs root; as another user it
# goes through sudo when sudo is installed.
set -euo pipefail

usage() {
    echo "usage: $0 build|test|ci" >&2
    exit 2
}
[ $# -eq 1 ] || usage

packages=(cmake make g++ libssl-dev libxxhash-dev pkg-config)
case "$1" in
build) ;;
test) packages+=(libgtest-dev libgmock-dev tmux python3 mtree-netbsd) ;;
ci) packages+=(libgtest-dev libgmock-dev tmux python3 mtree-netbsd clang clang-format mandoc man-db dpkg-dev file lintian) ;;
*) usage ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# apt-get as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

updated=0
install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        installed "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "$0: missing packages: ${missing[*]}" >&2
        echo "$0: run this script as root (or install sudo) to install them" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}"
    local log
    log=$(mktemp)
    if [ $updated -eq 0 ]; then
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 || {
            cat "$log" >&2
            rm -f "$log"
            exit 1
        }
        updated=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1 || {
        cat "$log" >&2
        rm -f "$log"
        exit 1
    }
    rm -f "$log"
}

install_missing "${packages[@]}"

if [ "$1" = ci ]; then
    # The sanitizer and fuzzer runtime of the clang that is installed: in
    # its own package on newer releases, inside libclang-common on older.
    version=$(clang -dumpversion)
    version=${version%%.*}
    if [ -z "$(find "$(clang -print-resource-dir)" -name 'libclang_rt.fuzzer*.a' 2>/dev/null)" ]; then
        install_missing "libclang-rt-$version-dev"
    fi
fi
