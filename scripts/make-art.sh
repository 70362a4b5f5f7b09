#!/usr/bin/env bash
# Builds the artwork generator on its own and redraws every image into resources/ and docs/.
# Pass the names of image groups (knobs, switches, panel, brand, sheet) to redraw only those.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root="$qm_root"
build="${ARTGEN_BUILD_DIR:-$root/build-artgen}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
qm_ccache

cmake -S "$root/tools/artgen" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${qm_launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${ARTGEN_JOBS:-8}"

exe="$(find "$build" -type f -name qm_artgen -perm -u+x | head -n 1)"
if [[ -z "$exe" ]]; then
    echo "make-art: the generator was not built" >&2
    exit 1
fi
"$exe" "$root" "$@"
