#!/usr/bin/env bash
# Rewrites the committed seed corpus under fuzz/corpus: real audio files in every format the
# analysis reads, states saved by the real processor, and host sessions. The seeds are written
# by fuzz/make_fuzz_seeds.cpp, built with the fuzz targets in build/fuzz.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGROOVESMITH_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target make_fuzz_seeds --parallel 2

"$build/fuzz/make_fuzz_seeds" "$root/fuzz/corpus"
find "$root/fuzz/corpus" -type f -size +64k -print -exec false {} + || {
    echo "The seeds above are larger than the fuzzers' 64 KB input limit."
    exit 1
}
