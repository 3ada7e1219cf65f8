#!/usr/bin/env bash
# Installs the packages, builds the plug-in in Release and installs the bundle into
# ~/.vst3, where hosts look for it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

bundle="build/processor/Vesperon_artefacts/Release/VST3/The Vesperon.vst3"
if [ -d "$bundle" ]; then
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/The Vesperon.vst3"
    cp -R "$bundle" "$HOME/.vst3/"
    echo "Installed: $HOME/.vst3/The Vesperon.vst3"
fi
