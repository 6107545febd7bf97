#!/usr/bin/env bash
# Installs what is missing, builds the plug-in in all its formats and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORIN_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target Velmorin_VST3 Velmorin_LV2 Velmorin_Standalone \
    velmorin-render velmorin-testsignal

artefacts=build/release/Velmorin_artefacts/Release
echo
echo "Built:"
echo "  VST3:       $artefacts/VST3/Velmorin.vst3"
echo "  LV2:        $artefacts/LV2/Velmorin.lv2"
echo "  Standalone: $artefacts/Standalone/Velmorin"

# The main job without a DAW: a short stereo test signal through the plug-in,
# driven by the command-line host.
demo=build/release/demo
mkdir -p "$demo"
echo
build/release/host/velmorin-testsignal "$demo/input.wav" 3
build/release/host/velmorin-render "$demo/input.wav" "$demo/output.wav" \
    parStereoWidth=65 parLoudType=3 parBass=0.25 parAir=0.1 parGain=-4
echo
echo "Demo: $demo/input.wav ran through Velmorin; the result is $demo/output.wav"

echo
echo "To install: cmake --install build/release"
echo "  puts the VST3 in ~/.vst3, the LV2 in ~/.lv2 and velmorin-render in ~/.local/bin"
echo "  (configured with -DCMAKE_INSTALL_PREFIX=/usr: /usr/lib/vst3, /usr/lib/lv2 and /usr/bin)."
