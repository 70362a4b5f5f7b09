#!/usr/bin/env bash
# Measures the figures of the README's performance table in one run and prints its rows.
#
# Builds the two benchmark targets in build/release (configured as scripts/test.sh configures
# it), then runs each benchmark 9 times, interleaved, and keeps the fastest repetition: other
# work on a shared machine only ever adds time. The peer equalisers are measured where their
# Debian packages are installed (scripts/deps.sh peers). Both programs start the framework's
# graphics, on a virtual display of this run's own. The raw results stay in build/release/perf/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
out="$build/perf"
repetitions=(--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true)
filter='^(BM_EngineInPlace|BM_ProcessBlockStreamsOff)/(1|32|512)/1$|EditorTick|EditorPaintNoise|EditorOpenLater|ResponseProbe'

source scripts/lib.sh
source scripts/release-build.sh
qm_release_build qm_bench qm_host_bench
mkdir -p "$out"
# Room for the largest editor: on a smaller screen it is fitted to the screen at a smaller size.
qm_start_display 3200x2000x24
trap qm_stop_display EXIT
export DISPLAY="$qm_display"

echo "== qm_bench: the engine, the processor and the editor" >&2
"$build/bench/qm_bench" "${repetitions[@]}" \
    --benchmark_filter="$filter" --benchmark_out="$out/qm_bench.json" --benchmark_out_format=json >&2
# The first editor of a process decodes the art: each of its repetitions a process of its own.
firsts=()
if "$build/bench/qm_bench" --benchmark_list_tests | grep -q '^EditorOpenFirst'; then
    echo "== qm_bench: the first editor of a process, 9 processes" >&2
    for i in $(seq 1 9); do
        "$build/bench/qm_bench" --benchmark_filter='^EditorOpenFirst/' \
            --benchmark_out="$out/open-first-$i.json" --benchmark_out_format=json >&2
        firsts+=("$out/open-first-$i.json")
    done
fi
echo "== qm_host_bench: the built LV2, its peers and the pass-through in a host loop" >&2
"$build/bench/host/qm_host_bench_artefacts/Release/qm_host_bench" "${repetitions[@]}" \
    --benchmark_out="$out/qm_host_bench.json" --benchmark_out_format=json >&2

python3 - "$out/qm_bench.json" "$out/qm_host_bench.json" "${firsts[@]}" <<'EOF'
import json
import sys

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
fastest = {}  # benchmark name: seconds, the fastest repetition
context = None
for path in sys.argv[1:]:
    data = json.load(open(path))
    context = context or data["context"]
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        # Per stereo frame where the benchmark counts frames, else per call; CPU time.
        t = b["per_frame"] if "per_frame" in b else b["cpu_time"] * UNIT[b["time_unit"]]
        name = b["run_name"]
        fastest[name] = min(t, fastest.get(name, t))


def text(seconds):
    for unit, scale in (("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale or unit == "ns":
            v = seconds / scale
            return (f"{v:#.3g}".rstrip(".") if v < 1000 else f"{v:.0f}") + f" {unit}"


def figures(*names):
    if any(n not in fastest for n in names):
        return "not measured"
    return " · ".join(text(fastest[n]) for n in names)


def blocks(name, suffix=""):
    return figures(*(f"{name}/{n}{suffix}" for n in (1, 32, 512)))


def ratio(a, b):
    return f"{fastest[a] / fastest[b]:.2f}" if a in fastest and b in fastest else "not measured"


host = "BM_HostLv2AllIn"
rows = [
    ("QM-L2 Channel EQ, the built LV2 in a host", blocks(host)),
    ("fil4 (x42-plugins), stereo", blocks("BM_HostPeerFil4AllIn")),
    ("ZamEQ2 (zam-plugins), mono: two instances", blocks("BM_HostPeerZamEQ2AllIn")),
    ("a pass-through plug-in built with the same wrapper", blocks("BM_HostLv2PassThrough")),
    ("the EQ engine alone", blocks("BM_EngineInPlace", "/1")),
    ("the processor's whole `processBlock`", blocks("BM_ProcessBlockStreamsOff", "/1")),
    ("`processBlock` ÷ the engine, 512 frames (goal: at most 1.05)",
     ratio("BM_ProcessBlockStreamsOff/512/1", "BM_EngineInPlace/512/1")),
    ("`processBlock` at 32 frames ÷ at 512, a frame (goal: at most 1.15)",
     ratio("BM_ProcessBlockStreamsOff/32/1", "BM_ProcessBlockStreamsOff/512/1")),
    ("a UI tick, painting excluded: every tap full · nothing ready",
     figures("EditorTickFull", "EditorTickEmpty")),
    ("one response measurement of the EQ curve: defaults · all in",
     figures("ResponseProbe/0", "ResponseProbe/1")),
    ("painting the editor for one UI tick with noise playing, at 1200 × 760 · 1500 × 950 · "
     "2400 × 1520", figures("EditorPaintNoise/1200", "EditorPaintNoise/1500", "EditorPaintNoise/2400")),
    ("opening the editor: the first in a process · a later one",
     figures("EditorOpenFirst/iterations:1", "EditorOpenLater")),
]

print(f"\n{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
      f"load average {' '.join(f'{v:.1f}' for v in context.get('load_avg', []))}; "
      "fastest of 9 interleaved repetitions, per stereo frame at 1 · 32 · 512 frames a block\n")
print("| measured | figure |")
print("|---|---|")
for label, value in rows:
    print(f"| {label} | {value} |")
EOF
