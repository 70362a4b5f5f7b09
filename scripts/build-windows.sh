#!/usr/bin/env bash
# Cross-builds the Windows VST3 on Debian 12 with mingw-w64. Debian's JUCE uses the system's zlib,
# libpng and libjpeg, which a Windows DLL must carry inside itself: they are built here from
# Debian's own source packages as static libraries for the target, once, and kept in the build
# folder. The apt state used to fetch the sources is private to the build folder.
#
#   scripts/build-windows.sh            the VST3 in build/windows
#   QM_WIN_TESTS=ON scripts/build-windows.sh   also the unit tests and the test host for Wine
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
root="$PWD"
out="$root/build/windows"
prefix="$out/prefix"
src="$out/src"
triple=x86_64-w64-mingw32
jobs="$qm_jobs"
mkdir -p "$out" "$prefix" "$src"

packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev autoconf automake libtool
    juce-modules-source libgtest-dev libgmock-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev
)
qm_install_packages "${packages[@]}"

export CC="$triple-gcc-posix" CXX="$triple-g++-posix" AR="$triple-ar" RANLIB="$triple-ranlib"

# Debian's source packages, through an apt configuration of our own.
fetch_source() {
    local package="$1"
    local stamp="$src/$package.fetched"
    [ -f "$stamp" ] && return 0
    local apt="$out/apt"
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/etc/sources.list.d" "$apt/etc/preferences.d"
    cat >"$apt/etc/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    local opts=(-o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt"
        -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/etc/sources.list.d"
        -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/etc/preferences.d"
        -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
    [ -f "$apt/updated" ] || { apt-get "${opts[@]}" update -q; touch "$apt/updated"; }
    (cd "$src" && apt-get "${opts[@]}" source -q --download-only "$package" &&
        for dsc in "$package"_*.dsc; do dpkg-source -x --skip-patches "$dsc" >/dev/null; done)
    touch "$stamp"
}

source_dir() { find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

toolchain="$root/cmake/WindowsToolchain.cmake"
cross_cmake=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQM_WIN_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")

if [ ! -f "$prefix/lib/libpng16.a" ] && [ ! -f "$prefix/lib/libpng.a" ]; then
    fetch_source libpng1.6
    dir="$(source_dir libpng1.6)"
    cmake -S "$dir" -B "$out/libs/png" "${cross_cmake[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
        -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include
    cmake --build "$out/libs/png" --parallel "$jobs" --target install
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
    fetch_source libjpeg-turbo
    dir="$(source_dir libjpeg-turbo)"
    cmake -S "$dir" -B "$out/libs/jpeg" "${cross_cmake[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
    cmake --build "$out/libs/jpeg" --parallel "$jobs" --target install
    # JUCE's loader reaches into the library's internals, and includes the header inside a
    # namespace of its own, after windows.h: boolean must be declared there too (as the same
    # unsigned char that Windows declares), not skipped because rpcndr.h was read.
    cp "$dir/jpegint.h" "$prefix/include/"
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1|' "$prefix/include/jconfig.h"
fi

if [ ! -f "$prefix/lib/libsodium.a" ]; then
    fetch_source libsodium
    dir="$(source_dir libsodium)"
    build="$out/libs/sodium"
    rm -rf "$build" && cp -r "$dir" "$build"
    (cd "$build" && { [ -x configure ] || ./autogen.sh -s; } &&
        ./configure --host="$triple" --prefix="$prefix" --disable-shared --enable-static \
            --enable-minimal=no >/dev/null &&
        make -j"$jobs" >/dev/null && make install >/dev/null)
fi

qm_ccache
juce_dir="$(dirname "$(find /usr/lib -name JUCEConfig.cmake -path '*JUCE-*' | head -n 1)")"
# pkg-config must see the target's libraries only, from the first configure on.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$triple/lib/pkgconfig" PKG_CONFIG_PATH=""
cmake -S . -B "$out/plugin" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQM_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$juce_dir" -DQM_WIN_VST3=ON \
    -DQM_BUILD_TESTS="${QM_WIN_TESTS:-OFF}" "${qm_launcher[@]}"
cmake --build "$out/plugin" --parallel "$jobs"

dll="$(find "$out/plugin" -path '*Contents/x86_64-win/*.vst3' -type f | head -n 1)"
[ -n "$dll" ] || { echo "no VST3 was built" >&2; exit 1; }
# Only Windows' own DLLs may be imported: anything else would be missing on a user's machine. The
# test programs link the same libraries, so they are checked too.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|shlwapi|version|winmm|ws2_32|wininet|imm32|dwmapi|uuid|rpcrt4|winspool\.drv|crypt32|bcrypt|wldap32|normaliz|iphlpapi|secur32|setupapi|opengl32|dxgi|d2d1|dwrite|d3d11|msvcrt|ucrtbase|ntdll|shcore|usp10|wsock32|winhttp|api-ms-win-[a-z0-9-]+)\.dll$'
check_imports() {
    local imports bad
    imports="$("$triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
    bad="$(echo "$imports" | grep -Ev "$allowed" || true)"
    if [ -n "$bad" ]; then
        echo "$(basename "$1") imports DLLs that Windows does not have: $bad" >&2
        exit 1
    fi
}
check_imports "$dll"
while IFS= read -r -d '' exe; do
    check_imports "$exe"
done < <(find "$out/plugin/tests" -name '*.exe' -type f -print0 2>/dev/null)
exports="$("$triple-objdump" -p "$dll")"
grep -q "GetPluginFactory" <<<"$exports" || { echo "GetPluginFactory is not exported" >&2; exit 1; }
echo "Windows VST3: $(dirname "$(dirname "$(dirname "$dll")")")"
