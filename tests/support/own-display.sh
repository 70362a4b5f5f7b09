#!/usr/bin/env bash
# Runs one test process on a virtual X display of its own. Tests that open windows run side by
# side; on one shared display a window of one would take the focus that another's popup menu
# needs, or vanish while another walks the window tree.
# Usage: own-display.sh PROGRAM [ARGUMENTS...]; QM_SCREEN=WIDTHxHEIGHT sets the screen's size.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
    exec "$@" # no virtual display to be had: the test sees whatever DISPLAY says
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
qm_start_display "${QM_SCREEN:-1920x1200}x24" || exit 1
DISPLAY="$qm_display" "$@"
status=$?
qm_stop_display
exit "$status"
