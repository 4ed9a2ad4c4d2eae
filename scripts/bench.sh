#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its ratio to the floor measured in the same run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release
# The beat tracker's benchmark needs the development set of real songs (rendered once, then checked).
"$root/scripts/make_devset.sh"
for bench in "$root"/build/release/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    # The editor benchmark paints a window: give every benchmark a virtual X display.
    xvfb-run -a -s "-screen 0 1280x800x24" "$bench" "$@"
done
