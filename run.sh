#!/usr/bin/env bash
# Installs what is missing, builds the plug-in in all its formats and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORIN_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target Velmorin_VST3 Velmorin_LV2 Velmorin_Standalone

artefacts=build/release/Velmorin_artefacts/Release
echo
echo "Built:"
echo "  VST3:       $artefacts/VST3/Velmorin.vst3   (copy to ~/.vst3/)"
echo "  LV2:        $artefacts/LV2/Velmorin.lv2     (copy to ~/.lv2/)"
echo "  Standalone: $artefacts/Standalone/Velmorin"
