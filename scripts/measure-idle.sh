#!/usr/bin/env bash
# CPU of the built plug-in at rest, as % of one core over a fixed time (20 s unless
# QM_MEASURE_SECONDS says otherwise): the Standalone on a dummy JACK server (48 kHz, 512 frames)
# with its displays open and then closed, and in console jalv with no editor our LV2, the
# pass-through built with the same wrapper and, when installed, a peer EQ (zam-plugins).
# For measurement only; needs jackd2, jalv, xdotool and Xvfb. Usage: scripts/measure-idle.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
secs="${QM_MEASURE_SECONDS:-20}"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    qm_stop_jack
    rm -rf "$work"
}
QM_XVFB_DISPLAY="${QM_XVFB_DISPLAY:-151}" source scripts/virtual-display.sh
trap cleanup EXIT
qm_start_jack "qm-measure-$$" 48000 512 "$work/jackd.log"

ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
cpu() { # pid label
    local t0 t1
    t0="$(ticks "$1")"
    sleep "$secs"
    t1="$(ticks "$1")"
    awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v s="$secs" -v l="$2" \
        'BEGIN { printf "%-40s %6.2f %% of a core\n", l, (b - a) * 100 / (hz * s) }'
}

# The Standalone, its audio on the JACK server.
export HOME="$work/home"
mkdir -p "$HOME/.config"
cat >"$HOME/.config/QM-L2 Channel EQ.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
"$build/QmL2Eq_artefacts/Release/Standalone/QM-L2 Channel EQ" >"$work/standalone.log" 2>&1 &
standalone=$!
pids+=("$standalone")
window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --name "QM-L2 Channel EQ" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "no Standalone window" >&2; exit 1; }
sleep 3
ports="$(jack_lsp 2>/dev/null | grep -c "QM-L2" || true)"
[ "$ports" -gt 0 ] || echo "warning: the Standalone has no JACK ports" >&2
cpu "$standalone" "Standalone, displays open"
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 1200) / 2))
ox=$((X + border)) oy=$((Y + HEIGHT - 760 - border))
xdotool mousemove $((ox + 1127)) $((oy + 26)) click 1 # the settings key
sleep 0.5
xdotool key Down Down Return # window size, displays
xdotool mousemove 5 5
sleep 2
cpu "$standalone" "Standalone, displays closed"
kill "$standalone"

# Console jalv, no editor.
# The pass-through is built by whichever of the benchmarks and the host tests comes first.
passthrough_lv2="$(find "$PWD/$build" -type d -path '*/QmPassThrough_artefacts/Release/LV2' | head -n 1)"
export LV2_PATH="$PWD/$build/QmL2Eq_artefacts/Release/LV2:$passthrough_lv2:/usr/lib/lv2"
lv2() { # uri label
    local pid
    for _ in 1 2 3; do # console jalv now and then fails to start on a dummy server
        jalv "$1" < <(tail -f /dev/null) >"$work/jalv.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        sleep 3
        kill -0 "$pid" 2>/dev/null && break
    done
    cpu "$pid" "$2"
    kill "$pid" 2>/dev/null || true
    sleep 1
}
lv2 urn:qelmora:qm-l2-channel-eq "LV2 in jalv, no editor"
passthrough="$(sed -n 's/.*<\(urn:[^>]*\)>.*/\1/p' "$passthrough_lv2"/*.lv2/manifest.ttl | head -1)"
[ -n "$passthrough" ] && lv2 "$passthrough" "Pass-through LV2 in jalv"
if [ -d /usr/lib/lv2/ZamEQ2.lv2 ]; then
    lv2 urn:zamaudio:ZamEQ2 "Peer EQ (ZamEQ2) in jalv"
fi
