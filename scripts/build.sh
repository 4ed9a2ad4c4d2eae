#!/usr/bin/env bash
# Configures and builds everything (plug-in, command line, tests, benchmarks) in build/<type>.
# Usage: scripts/build.sh [Release|Debug] [extra cmake --build args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-Release}"
shift || true
build="$root/build/${type,,}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "$@"
