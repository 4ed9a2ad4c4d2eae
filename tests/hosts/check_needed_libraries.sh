#!/usr/bin/env bash
# Every binary we ship loads on a desktop that has only the libraries every Linux desktop has:
# its NEEDED entries are each on that list, or a library shipped beside it and found through
# its $ORIGIN run path (those are checked the same way in turn). ldd then shows each needed
# library resolved, and the shipped ones resolved inside the bundle.
#
#   check_needed_libraries.sh <binary>...
set -euo pipefail

# The libraries every desktop has, as patterns over sonames.
desktop='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libz\.so\.1|libX[A-Za-z0-9]*\.so\.[0-9]+|libxcb[a-z0-9-]*\.so\.[0-9]+|libasound\.so\.2|libfreetype\.so\.6|libfontconfig\.so\.1)$'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { # <binary>
    local binary=$1 folder runpath
    folder=$(dirname "$binary")
    runpath=$(readelf -d "$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    local needed
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || fail "$binary: no NEEDED entries read"

    for lib in $needed; do
        if [[ "$lib" =~ $desktop ]]; then
            continue
        elif [ -f "$folder/$lib" ] && [ "$runpath" = '$ORIGIN' ]; then
            check "$folder/$lib"
        else
            fail "$binary needs $lib, which is neither on every desktop nor shipped beside it"
        fi
    done

    # With no help from the environment, every library resolves, the shipped ones in the bundle.
    local resolved
    resolved=$(env -u LD_LIBRARY_PATH ldd "$binary")
    if grep -q "not found" <<<"$resolved"; then fail "$binary: $(grep 'not found' <<<"$resolved" | xargs)"; fi
    for lib in $needed; do
        if [ -f "$folder/$lib" ] && ! grep -q "$lib => $(realpath "$folder")/$lib" <<<"$resolved"; then
            fail "$binary: $lib does not resolve to the copy beside it"
        fi
    done
    echo "$binary: $(xargs <<<"$needed")"
}

[ $# -gt 0 ] || { echo "usage: $0 <binary>..."; exit 2; }
for binary in "$@"; do
    [ -f "$binary" ] || { fail "$binary is missing"; continue; }
    check "$(realpath "$binary")"
done
exit "$failures"
