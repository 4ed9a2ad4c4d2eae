#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build/fuzz) and runs each for the given
# number of executions (default 100000).
# Usage: scripts/fuzz.sh [runs] [target-name-filter]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-100000}"
filter="${2:-}"
build="$root/build/fuzz"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGROOVESMITH_FUZZ=ON "${launcher[@]}" >/dev/null

for source in "$root"/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
    cmake --build "$build" --target "$name" --parallel "$(nproc)"
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    echo "== $name: $runs runs"
    "$build/fuzz/$name" -runs="$runs" -max_len=65536 "$corpus"
done
