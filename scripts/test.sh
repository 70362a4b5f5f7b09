#!/usr/bin/env bash
# Builds and runs every test: Release (with the plug-in binaries loaded by a host), Debug under
# AddressSanitizer and UndefinedBehaviorSanitizer with the fuzzers run over their corpora and a
# fixed number of seeded runs, and the threaded tests under ThreadSanitizer.
#   scripts/test.sh           every stage, in this order (CI)
#   scripts/test.sh STAGE...  only those: format release ardour asan tsan windows
# (ardour needs the release stage's build; windows compares with its sound when there is one)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=(format release ardour asan tsan windows)
if [ $# -gt 0 ]; then
    for stage in "$@"; do
        [[ " ${stages[*]} " == *" $stage "* ]] || {
            echo "usage: scripts/test.sh [STAGE...], a stage one of: ${stages[*]}" >&2
            exit 2
        }
    done
    stages=("$@")
fi

scripts/deps.sh
source scripts/virtual-display.sh
jobs="$qm_jobs"
fuzz_runs="${QM_FUZZ_RUNS:-10000}"
fuzz_seed=1
qm_ccache
ctest_args=(--output-on-failure --no-tests=error --parallel "$jobs")
sound_linux="$PWD/build/release/sound-linux.f32"

stage_format() {
    echo "== Formatting"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
    echo "== Layers"
    python3 scripts/check-layers.py .
}

stage_release() {
    echo "== Release"
    # A locale with a decimal comma for the value-text tests, made in the build folder so that no
    # system setting changes.
    mkdir -p build/locales
    localedef -i de_DE -f UTF-8 build/locales/de_DE.UTF-8 >/dev/null 2>&1 || true
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCH=ON \
        -DQM_ARTGEN=ON "${qm_launcher[@]}"
    cmake --build build/release --parallel "$jobs"
    # Only here: glibc leaks a little when it reads LOCPATH, which the leak checker below would
    # report.
    LOCPATH="$PWD/build/locales" ctest --test-dir build/release "${ctest_args[@]}" -LE ardour
    # The fixed test signal as the Linux VST3 renders it, for the Windows build to match.
    QM_WRITE_SOUND="$sound_linux" \
        build/release/tests/host/qm_host_tests_artefacts/Release/qm_host_tests --gtest_filter='SameSound.*'
}

stage_ardour() {
    echo "== Ardour: the Release LV2 in a session made, saved and reopened (ardour7-lua, dummy backend)"
    # Alone, so that its process cycles run unhurried; it times out by itself.
    ctest --test-dir build/release --output-on-failure --no-tests=error -L ardour
}

stage_asan() {
    echo "== Debug, address and undefined-behaviour sanitizers, fuzzers"
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DQM_SANITIZERS=address,undefined -DQM_FUZZ=ON -DQM_HOST_TESTS=ON \
        "${qm_launcher[@]}"
    cmake --build build/asan --parallel "$jobs" --target qm_all_tests qm_host_tests
    # (the faceplate editor comes too slowly through the LV2 host's loop in this build for the
    # excluded cases, which wait for its window; the Release run covers the LV2, this one the
    # VST3)
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build/asan "${ctest_args[@]}" \
        -E 'EditorThread\.EditorComesAndGoesWhileAudioRunsAndEveryValueIsAutomated/LV2|Lv2HostBypass\.'
    # Deterministic: every committed input once, then a fixed number of runs from a fixed seed in
    # a fresh folder (the committed corpus is only read). Open-ended fuzzing is scripts/fuzz.sh.
    local fuzzer name runs work
    for fuzzer in build/asan/tests/Fuzz*; do
        [ -x "$fuzzer" ] || continue
        name="$(basename "$fuzzer")"
        work="build/asan/fuzz-runs/$name"
        rm -rf "$work"
        qm_fuzz_replay "$name" "$fuzzer" "build/asan/$name-"
        runs="$fuzz_runs"
        # It lays out and paints a whole faceplate for every input: some twenty a second here.
        [ "$name" = FuzzFaceplate ] && runs=$((fuzz_runs / 20))
        echo "-- $name: $runs runs from seed $fuzz_seed"
        qm_fuzz "$name" "$fuzzer" "$work" "build/asan/$name-" -seed="$fuzz_seed" -runs="$runs"
    done
}

stage_tsan() {
    echo "== Thread sanitizer"
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DQM_SANITIZERS=thread -DQM_HOST_TESTS=ON "${qm_launcher[@]}"
    cmake --build build/tsan --parallel "$jobs" --target qm_tests qm_host_tests
    # The tests that start threads carry the label (tests/CMakeLists.txt).
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir build/tsan "${ctest_args[@]}" -L threads
    # The VST3 only: under this sanitizer the faceplate editor comes too slowly through the LV2
    # host's event loop for the editor test to open its editors in time (the address sanitizer
    # build runs both).
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/host/tsan-suppressions.txt" \
        ./build/tsan/tests/host/qm_host_tests_artefacts/Debug/qm_host_tests --gtest_filter='*Thread*VST3*'
}

stage_windows() {
    echo "== Windows VST3, cross-built with mingw-w64 and tested under Wine"
    QM_WIN_TESTS=ON scripts/build-windows.sh
    local compare=""
    [ -f "$sound_linux" ] && compare="$sound_linux"
    QM_COMPARE_SOUND="$compare" scripts/test-windows.sh
}

for stage in "${stages[@]}"; do
    "stage_$stage"
done

echo "All tests passed."
