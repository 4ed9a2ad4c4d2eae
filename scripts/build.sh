#!/usr/bin/env bash
# Configures and builds in build/<type>: everything (plug-in, standalone, command line, tests,
# benchmarks, tools), or with GROOVESMITH_PRODUCT_ONLY=1 only the plug-in, the standalone and
# the command line.
# Usage: scripts/build.sh [Release|Debug] [extra cmake --build args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-Release}"
shift || true
build="$root/build/${type,,}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

tests=ON
targets=()
if [ "${GROOVESMITH_PRODUCT_ONLY:-0}" = "1" ]; then
    tests=OFF
    targets=(--target Groovesmith_VST3 Groovesmith_LV2 Groovesmith_Standalone groovesmith)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DGROOVESMITH_TESTS="$tests" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}" "$@"
