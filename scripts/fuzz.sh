#!/usr/bin/env bash
# Open-ended fuzzing for a developer: runs every fuzz target (or the ones named) for the given
# number of seconds each, seeded with its committed corpus. New inputs land in
# build/fuzz/corpus/NAME; a crash is saved as build/fuzz/NAME-crash-*. Add the inputs worth keeping
# (always a crash, once mended) to tests/fuzz/corpus/NAME so that every test run repeats them.
#   scripts/fuzz.sh SECONDS [FuzzTarget ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [FuzzTarget ...]" >&2
    exit 2
fi
seconds="$1"
shift

scripts/deps.sh
qm_ccache
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQM_SANITIZERS=address,undefined -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF \
    "${qm_launcher[@]}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in tests/fuzz/Fuzz*.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi
cmake --build build/fuzz --parallel "$qm_jobs" --target "${targets[@]}"

for name in "${targets[@]}"; do
    echo "-- $name for ${seconds}s"
    qm_fuzz "$name" "build/fuzz/tests/$name" "build/fuzz/corpus/$name" "build/fuzz/$name-" \
        -max_total_time="$seconds"
done
