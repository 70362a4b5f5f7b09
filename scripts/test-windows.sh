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
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

run() {
    echo "-- $(basename "$1") under Wine"
    tests/support/own-display.sh "$wine" "$@"
}

# Under Wine each process keeps to about one core, so the longest program's cases run in shards
# side by side, and beside them the host tests. Each shard has a display, a prefix and a home of
# its own, the prefix's Documents being that home, so no shard meets another's presets or
# windows; the prefixes share the Windows folder, which the tests only read, by hard links.
shards="${QM_WINE_SHARDS:-6}"
shard_prefix() {
    local prefix="$out/wineprefix-shard$1" home="$out/home-shard$1" part
    rm -rf "$prefix" "$home"
    mkdir -p "$prefix/drive_c" "$home"
    cp -a "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$WINEPREFIX"/dosdevices "$prefix/"
    for part in "$WINEPREFIX"/drive_c/*; do
        if [ "$(basename "$part")" = windows ]; then
            cp -al "$part" "$prefix/drive_c/"
        else
            cp -a "$part" "$prefix/drive_c/"
        fi
    done
    ln -sfn "$home" "$prefix/drive_c/users/$(id -un)/Documents"
}
# Each job's output is kept and shown in turn when all have ended.
jobs_names=() jobs_pids=()
start_job() { # NAME PROGRAM ARGUMENTS...
    local name="$1"
    shift
    tests/support/own-display.sh "$@" >"$out/$name.log" 2>&1 &
    jobs_names+=("$name") jobs_pids+=($!)
}
wait_jobs() {
    local i status=0
    for i in "${!jobs_pids[@]}"; do
        wait "${jobs_pids[$i]}" || status=1
        echo "-- ${jobs_names[$i]} under Wine"
        cat "$out/${jobs_names[$i]}.log"
    done
    return "$status"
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
run "$tests/qm_alloc_tests.exe" --gtest_brief=1
"$wineserver" -w # the prefix complete on disk before it is copied
for i in $(seq 0 $((shards - 1))); do
    shard_prefix "$i"
done
host="$(find "$tests/host" -name qm_host_tests.exe -type f | head -n 1)"
# The Windows build has no LV2.
QM_COMPARE_SOUND="${QM_COMPARE_SOUND:+Z:$QM_COMPARE_SOUND}" \
    start_job qm_host_tests.exe "$wine" "$host" --gtest_filter='-*LV2*'
for i in $(seq 0 $((shards - 1))); do
    WINEPREFIX="$out/wineprefix-shard$i" GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" \
        start_job "qm_tests.exe-shard$i-of-$shards" "$wine" "$tests/qm_tests.exe" --gtest_brief=1 \
        --gtest_filter="-$wine_cannot"
done
status=0
wait_jobs || status=1
for i in $(seq 0 $((shards - 1))); do
    WINEPREFIX="$out/wineprefix-shard$i" "$wineserver" -k 2>/dev/null || true
    rm -rf "$out/wineprefix-shard$i" "$out/home-shard$i"
done
"$wineserver" -k 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "Windows tests failed." >&2; exit 1; }
echo "Windows tests passed."
