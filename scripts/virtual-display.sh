#!/usr/bin/env bash
# Sourced by the test script: when there is no display, starts a virtual one for the tests that
# drive real windows, and stops it when the script exits.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${DISPLAY:-}" ]; then
    qm_start_display 1280x1024x24
    trap qm_stop_display EXIT
    export DISPLAY="$qm_display"
fi
