#!/usr/bin/env bash
# Builds every format in Release, installs the VST3 and LV2 for this user and starts the
# standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF
cmake --build build/app --parallel "$(nproc)" --target QmL2Eq_VST3 QmL2Eq_LV2 QmL2Eq_Standalone

artefacts=build/app/QmL2Eq_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2
rm -rf ~/.vst3/"QM-L2 Channel EQ.vst3" ~/.lv2/QM-L2-Channel-EQ.lv2
cp -R "$artefacts/VST3/QM-L2 Channel EQ.vst3" ~/.vst3/
cp -R "$artefacts/LV2/QM-L2-Channel-EQ.lv2" ~/.lv2/
echo "Installed the VST3 into ~/.vst3 and the LV2 into ~/.lv2."

app="$(pwd)/$artefacts/Standalone/QM-L2 Channel EQ"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here. Start the standalone later with:"
    echo "  \"$app\""
    exit 0
fi
"$app" &
echo "Started the standalone application."
