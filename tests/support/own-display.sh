#!/usr/bin/env bash
# Runs one test process on a virtual X display of its own. Tests that open windows run side by
# side; on one shared display a window of one would take the focus that another's popup menu
# needs, or vanish while another walks the window tree.
# Usage: own-display.sh PROGRAM [ARGUMENTS...]; QM_SCREEN=WIDTHxHEIGHT sets the screen's size.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
    exec "$@" # no virtual display to be had: the test sees whatever DISPLAY says
fi
dir="$(mktemp -d)"
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 "${QM_SCREEN:-1920x1200}x24" -nolisten tcp -noreset 3>"$dir/number" >/dev/null 2>&1 &
server=$!
if ! read -r -t 20 number <"$dir/number"; then
    echo "own-display.sh: the virtual display did not start" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
# No window manager runs there: make the atoms that the framework only looks up, never creates.
if command -v xprop >/dev/null; then
    i=0
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_STATE WM_CHANGE_STATE _NET_WM_PING \
        _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
        _NET_WM_STATE_HIDDEN _NET_FRAME_EXTENTS _NET_WM_ALLOWED_ACTIONS _NET_ACTIVE_WINDOW \
        _NET_WM_USER_TIME _NET_WM_PID _MOTIF_WM_HINTS; do
        DISPLAY=":$number" xprop -root -f "_QM_ATOM_$i" 32a -set "_QM_ATOM_$i" "$atom" 2>/dev/null
        i=$((i + 1))
    done
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
