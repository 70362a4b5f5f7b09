#!/usr/bin/env bash
# Sourced by the test script: when there is no display, starts a virtual one for the tests that
# drive real windows, and stops it when the script exits.
#
# The virtual display runs no window manager, so the window-manager atoms that the framework
# only looks up (it never creates them) would be missing and the first window would fail; they
# are made here, and -noreset keeps them while no client is connected.
if [ -z "${DISPLAY:-}" ]; then
    qm_display=":${QM_XVFB_DISPLAY:-97}"
    Xvfb "$qm_display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    qm_xvfb_pid=$!
    trap 'kill "$qm_xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY="$qm_display"
    for _ in $(seq 1 100); do
        xprop -root >/dev/null 2>&1 && break
        sleep 0.1
    done
    qm_atom=0
    for name in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
        _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN \
        _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE_FULLSCREEN _NET_FRAME_EXTENTS \
        _NET_WM_ALLOWED_ACTIONS _NET_WORKAREA _NET_ACTIVE_WINDOW _NET_WM_USER_TIME _NET_WM_PID \
        _MOTIF_WM_HINTS _KDE_NET_WM_WINDOW_TYPE_OVERRIDE KWM_WIN_DECORATION _WIN_HINTS; do
        xprop -root -f "_QM_ATOM_$qm_atom" 32a -set "_QM_ATOM_$qm_atom" "$name"
        qm_atom=$((qm_atom + 1))
    done
fi
