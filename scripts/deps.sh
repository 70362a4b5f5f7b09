#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need. With arguments, also the
# packages of the tools that CI does not run:
#   peers       peer equalisers that the host-loop benchmark measures beside ours
#   screenshot  what scripts/make-screenshot.sh plays through the standalone application
set -euo pipefail
source "$(dirname "$0")/lib.sh"

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev libgl-dev
    fonts-dejavu-core
    libsodium-dev
    libgtest-dev libgmock-dev libbenchmark-dev locales
    clang libclang-rt-14-dev lld clang-format
    xvfb x11-utils xdotool imagemagick python3
    openssl iproute2
    ardour # ardour7-lua, for the Ardour session stage of scripts/test.sh
    jalv jackd2 # a GTK host of the LV2 and its audio server, for the LV2 window test
)

for group in "$@"; do
    case "$group" in
        peers) packages+=(x42-plugins zam-plugins) ;;
        screenshot) packages+=(jackd2 libasound2-plugins gstreamer1.0-tools gstreamer1.0-plugins-base
                               gstreamer1.0-plugins-good) ;;
        *) echo "deps.sh: no package group \"$group\" (peers, screenshot)" >&2; exit 2 ;;
    esac
done

qm_install_packages "${packages[@]}"
