#!/usr/bin/env bash
# Builds everything and runs every test (GUI tests in a virtual X display).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release
cd "$root/build/release"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
