#!/usr/bin/env bash
# The layer check must fail when a low folder includes a high one: a copy of the sources with one
# such include planted in it.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/client" "$source_dir/units" "$source_dir/plugin" "$work/"
echo '#include "client/hw/editor/HwEditor.h"' >>"$work/client/hw/support/HwSpscFifo.h"
if output="$(python3 "$source_dir/scripts/check-layers.py" "$work")"; then
    echo "the check passed a tree with an upward include:"
    echo "$output"
    exit 1
fi
grep -q 'client/hw/support -> client/hw/editor' <<<"$output" || {
    echo "the check failed without naming the planted include:"
    echo "$output"
    exit 1
}
echo "refused, as it must be:"
echo "$output"
