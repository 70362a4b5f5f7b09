# Sourced by the scripts that use the Release build: qm_release_build TARGET... builds those
# targets in build/release, configured first as scripts/test.sh configures it if it is not yet.
qm_release_build() {
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    if [ ! -f build/release/CMakeCache.txt ]; then
        local launcher=()
        command -v ccache >/dev/null &&
            launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=ON \
            -DQM_BUILD_BENCH=ON -DQM_ARTGEN=ON "${launcher[@]}"
    fi
    cmake --build build/release --parallel "${QM_JOBS:-$(nproc)}" --target "$@"
}
