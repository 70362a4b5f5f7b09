#!/usr/bin/env bash
# Open-ended fuzzing for a developer: runs every fuzz target (or the ones named) for the given
# number of seconds each, seeded with its committed corpus. New inputs land in
# build/fuzz/corpus/NAME; a crash is saved as build/fuzz/NAME-crash-*. Add the inputs worth keeping
# (always a crash, once mended) to tests/fuzz/corpus/NAME so that every test run repeats them.
#   scripts/fuzz.sh SECONDS [FuzzTarget ...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [FuzzTarget ...]" >&2
    exit 2
fi
seconds="$1"
shift

scripts/deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQM_SANITIZERS=address,undefined -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF \
    "${launcher[@]}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in tests/fuzz/Fuzz*.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi
cmake --build build/fuzz --parallel "$(nproc)" --target "${targets[@]}"

for name in "${targets[@]}"; do
    corpus="tests/fuzz/corpus/$name"
    work="build/fuzz/corpus/$name"
    mkdir -p "$work"
    seeds=()
    [ -d "$corpus" ] && seeds=("$corpus")
    echo "-- $name for ${seconds}s"
    "build/fuzz/tests/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build/fuzz/$name-" "$work" "${seeds[@]}"
done
