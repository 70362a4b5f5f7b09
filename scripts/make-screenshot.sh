#!/usr/bin/env bash
# Draws docs/editor.png: the editor of the standalone application at its base size, as a user
# sees it with sound playing, on a virtual display of its own.
#
# Pink noise plays through the application so that the spectra show: a JACK server with the
# dummy driver keeps time without a sound card, GStreamer's test source plays into it, and ALSA's
# JACK plug-in takes it to the application's ALSA input. A few bands are then boosted and cut
# with the mouse, as a user would, so that the curve is not flat.
# Usage: scripts/make-screenshot.sh [OUTPUT.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build=build/release
app="$build/QmL2Eq_artefacts/Release/Standalone/QM-L2 Channel EQ"
output="$(realpath -m "${1:-docs/editor.png}")"

source scripts/lib.sh
source scripts/release-build.sh
scripts/deps.sh screenshot
qm_release_build QmL2Eq_Standalone

work="$(mktemp -d)"
pids=()
stop_client() {
    kill -INT "$1" 2>/dev/null || return 0
    for _ in $(seq 1 25); do
        qm_running "$1" || return 0
        sleep 0.2
    done
    kill -KILL "$1" 2>/dev/null || true
}
cleanup() {
    for pid in "${pids[@]}"; do stop_client "$pid"; done
    qm_stop_jack
    qm_stop_display
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

until_ready() {
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
failed() {
    echo "make-screenshot: $1" >&2
    cat "$work"/*.log >&2
    exit 1
}
# Time without a sound card.
qm_start_jack qm-screenshot 48000 256 "$work/jackd.log" || failed "the JACK server did not start"
gst-launch-1.0 -q audiotestsrc wave=pink-noise volume=0.25 \
    ! audio/x-raw,format=F32LE,rate=48000,channels=2 \
    ! jackaudiosink name=noise client-name=qmnoise connect=none >"$work/gst.log" 2>&1 &
pids+=($!)
noise_ready() { jack_lsp 2>/dev/null | grep -q '^qmnoise:out_noise_2$'; }
until_ready noise_ready || failed "the noise source did not start"

# Never on the desktop: another window there could cover the editor.
qm_start_display
export DISPLAY="$qm_display"

# The application's default ALSA device: its input from the noise, its output to the server.
cat >"$work/asound.conf" <<'EOF'
pcm.!default {
    type asym
    playback.pcm { type plug; slave.pcm { type jack; playback_ports { 0 system:playback_1 1 system:playback_2 } } }
    capture.pcm { type plug; slave.pcm { type jack; capture_ports { 0 qmnoise:out_noise_1 1 qmnoise:out_noise_2 } } }
}
EOF
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$work/asound.conf"

python3 - "$root" "$app" "$work" "$output" <<'EOF'
import pathlib
import sys
import time

root, binary, work, output = sys.argv[1:5]
root, work = pathlib.Path(root), pathlib.Path(work)
sys.path.insert(0, str(root / "tests" / "ui"))
import standalone_ui as ui

# Faceplate knobs and how far to drag each, in pixels up: about 0.2 dB a pixel.
GAINS = (("hf_gain", 24), ("hmf_gain", 14), ("lmf_gain", -22), ("lf_gain", 18))
# The display unit's strip, in the editor's base coordinates: the FILTERS switch and the HPF knob.
FILTERS_SWITCH = (556, 647)
HPF_KNOB = (332, 640)


def drag(app, x, y, up, steps=8):
    ox, oy = app.editor_origin()
    ui.run("xdotool", "mousemove", str(round(ox + x)), str(round(oy + y)), "mousedown", "1")
    for _ in range(steps):
        time.sleep(0.05)
        ui.run("xdotool", "mousemove_relative", "--", "0", str(-round(up / steps)))
    ui.run("xdotool", "mouseup", "1")
    time.sleep(0.3)


app = ui.Standalone(binary, work, "screenshot")
try:
    for knob, up in GAINS:
        x, y, _ = ui.layout_knob(root, knob)
        drag(app, x, y, up)
    app.click(*FILTERS_SWITCH)
    drag(app, *HPF_KNOB, 120)
    ui.run("xdotool", "mousemove", "0", "0")  # no tooltip, no hovered control
    time.sleep(2.0)  # the measured curve and a few seconds of spectra
    shot = app.screenshot("screen")
    ox, oy = app.editor_origin()
    ui.run("convert", str(shot), "-crop", f"{ui.BASE_W}x{ui.BASE_H}+{ox}+{oy}", "+repage",
           "-strip", output)
finally:
    app.close()
print(f"wrote {output}")
EOF
