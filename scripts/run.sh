#!/usr/bin/env bash
# Builds everything and installs the plug-in into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release

bundle="$root/build/release/Groovesmith_artefacts/Release/VST3/Groovesmith.vst3"
target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "$target/Groovesmith.vst3"
cp -R "$bundle" "$target/"
echo "Installed the plug-in: $target/Groovesmith.vst3"
