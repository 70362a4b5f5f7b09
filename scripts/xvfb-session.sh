#!/usr/bin/env bash
# Starts a virtual X display for the user-interface tests and prints its server's process id.
# A bare X server has no window manager, so the window-manager atoms that the framework asks
# for only if they exist are missing; the framework then sets properties with atom 0 and the
# server refuses them. Interning them here (on a server that keeps its atoms when the last
# client leaves) makes the display behave like a desktop's.
# Usage: scripts/xvfb-session.sh :N
set -euo pipefail
display="${1:?display, e.g. :99}"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
    DISPLAY="$display" xprop -root >/dev/null 2>&1 && break
    sleep 0.1
done
atoms=(WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_STATE WM_CHANGE_STATE _NET_WM_PING
    _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE
    _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_FRAME_EXTENTS _NET_WM_ALLOWED_ACTIONS
    _NET_WORKAREA _NET_ACTIVE_WINDOW _NET_WM_USER_TIME _NET_WM_PID _MOTIF_WM_HINTS
    _KDE_NET_WM_WINDOW_TYPE_OVERRIDE KWM_WIN_DECORATION _WIN_HINTS)
for atom in "${atoms[@]}"; do
    DISPLAY="$display" xprop -root -f _QM_TEST_ATOM 32a -set _QM_TEST_ATOM "$atom"
done
echo "$pid"
