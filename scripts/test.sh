#!/usr/bin/env bash
# Builds everything and runs every test (GUI tests in a virtual X display).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release

# Every committed fuzz corpus entry replayed under the sanitizers, then a short run of every
# fuzz target (clang build in build/fuzz), so they keep building and known-bad input is tried on
# every change; long runs are `scripts/fuzz.sh 1800s`.
"$root/scripts/fuzz.sh" 2000 > "$root/build/fuzz-brief.log" 2>&1 || {
    tail -n 60 "$root/build/fuzz-brief.log"
    echo "The fuzz targets failed; the whole log is build/fuzz-brief.log."
    exit 1
}
grep -E "^== |ran clean|Done [0-9]+ runs" "$root/build/fuzz-brief.log"

cd "$root/build/release"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
