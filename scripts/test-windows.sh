#!/usr/bin/env bash
# Runs the Windows build's unit tests and its VST3 in a cross-built JUCE host under Wine, on a
# virtual display. Expects scripts/build-windows.sh to have built with QM_WIN_TESTS=ON; with
# QM_COMPARE_SOUND naming the Linux build's rendering of the fixed test signal, the VST3 must give
# the same samples.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
out="$PWD/build/windows"

qm_install_packages wine wine64 xvfb x11-utils

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

run() {
    echo "-- $(basename "$1") under Wine"
    tests/support/own-display.sh "$wine" "$@"
}

tests="$out/plugin/tests"
# Wine's WinINet does not end a blocked connect or read when another thread closes its handle,
# as Windows does: the tests of a cancel that must reach such a wait are left to Windows.
# Wine opens no popup menu from a click beyond its screen: at 200 % the editor is larger than the
# test screen and its right-hand keys lie past it (Linux runs those cases).
# On Windows the tests' home is the prefix's real Documents folder, which earlier tests of the run
# fill with presets: the cases that count the user presets run on Linux.
wine_cannot='EditorFixture.*UserPreset*:Sizes/EditorMenuScale.*/MIDI_200:Sizes/EditorMenuScale.*/SETTINGS_200:ConnectionTest.CancelEndsAWaitForAServerThatNeverAnswers:ConnectionTest.CancelEndsADownloadThatStalls:CheckerTest.CancelDuringADownloadLeavesNoPartialFileAndNoMessage:CheckerTest.ClosingTheEditorDuringADownloadStopsTheWorkerFirst'
run "$tests/qm_engine_tests.exe" --gtest_brief=1
run "$tests/qm_tests.exe" --gtest_brief=1 --gtest_filter="-$wine_cannot"
run "$tests/qm_alloc_tests.exe" --gtest_brief=1
host="$(find "$tests/host" -name qm_host_tests.exe -type f | head -n 1)"
# The Windows build has no LV2.
QM_COMPARE_SOUND="${QM_COMPARE_SOUND:+Z:$QM_COMPARE_SOUND}" run "$host" --gtest_filter='-*LV2*'
"$wine"server -k 2>/dev/null || true
echo "Windows tests passed."
