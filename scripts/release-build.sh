# Sourced after scripts/lib.sh by the scripts that use the Release build:
#   qm_release_build TARGET...
# builds those targets in build/release, configured first as scripts/test.sh configures it when
# it is not yet.
qm_release_build() {
    qm_ccache
    if [ ! -f build/release/CMakeCache.txt ]; then
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=ON \
            -DQM_BUILD_BENCH=ON -DQM_ARTGEN=ON "${qm_launcher[@]}"
    fi
    cmake --build build/release --parallel "$qm_jobs" --target "$@"
}
