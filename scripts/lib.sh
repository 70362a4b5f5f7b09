# Shared by the scripts, which source it: installing packages, the compiler cache, virtual
# displays and fuzz runs, each done one way.

qm_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qm_jobs="${QM_JOBS:-$(nproc)}"

# Installs the Debian packages named that are not installed yet.
qm_install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The CMake options that build through ccache, when it is installed, in qm_launcher; ccache then
# hits across checkouts in other folders.
qm_ccache() {
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    qm_launcher=()
    if command -v ccache >/dev/null; then
        qm_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
}

# The window manager's atoms that a bare X server lacks (tests/support/WindowManagerAtoms.def).
qm_window_manager_atoms() {
    sed -n 's/^QM_WM_ATOM(\([A-Za-z0-9_]*\))$/\1/p' "$qm_root/tests/support/WindowManagerAtoms.def"
}

# Starts a virtual X display of its own, with the window manager's atoms made (-noreset keeps
# them while no client is connected): qm_display (":N") and qm_display_pid name it.
#   qm_start_display [WIDTHxHEIGHTxDEPTH]
qm_start_display() {
    local screen="${1:-1920x1200x24}" fifo number i=0 atom
    fifo="$(mktemp -d)"
    mkfifo "$fifo/number"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo/number" >/dev/null 2>&1 &
    qm_display_pid=$!
    if ! read -r -t 20 number <"$fifo/number"; then
        echo "the virtual display did not start" >&2
        kill "$qm_display_pid" 2>/dev/null
        rm -rf "$fifo"
        return 1
    fi
    rm -rf "$fifo"
    qm_display=":$number"
    if command -v xprop >/dev/null; then
        for atom in $(qm_window_manager_atoms); do
            DISPLAY="$qm_display" xprop -root -f "_QM_ATOM_$i" 32a -set "_QM_ATOM_$i" "$atom" 2>/dev/null
            i=$((i + 1))
        done
    fi
}

qm_stop_display() {
    [ -n "${qm_display_pid:-}" ] || return 0
    kill "$qm_display_pid" 2>/dev/null
    wait "$qm_display_pid" 2>/dev/null
    qm_display_pid=""
}

# A JACK server with the dummy driver, which keeps time without a sound card, under a name of its
# own (JACK_DEFAULT_SERVER, exported) so that another server on the machine is left alone; a
# server that ended without leaving the registry is taken over by the next of the same name. The
# registry holds only a few servers at a time: while it is full, wait for a place. qm_jack_pid
# names it; its output goes to the log file.
#   qm_start_jack NAME RATE PERIOD LOG
qm_start_jack() {
    export JACK_DEFAULT_SERVER="$1" JACK_NO_START_SERVER=1
    qm_jack_log="$4"
    local attempt i
    for attempt in $(seq 1 30); do
        jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$2" -p "$3" >"$qm_jack_log" 2>&1 &
        qm_jack_pid=$!
        for i in $(seq 1 100); do
            jack_lsp >/dev/null 2>&1 && return 0
            qm_running "$qm_jack_pid" || break
            sleep 0.1
        done
        qm_stop_jack
        sleep 2
    done
    echo "the JACK server did not start" >&2
    return 1
}

# The server only leaves the machine's registry of servers when it stops on an interrupt after
# its clients have gone. It may miss an interrupt sent while it starts, and a second one while it
# stops ends it before it has left: ask again only until it says it caught one.
qm_stop_jack() {
    [ -n "${qm_jack_pid:-}" ] || return 0
    local i
    for i in $(seq 1 100); do
        qm_running "$qm_jack_pid" || break
        grep -q "caught signal" "$qm_jack_log" 2>/dev/null || kill -INT "$qm_jack_pid" 2>/dev/null || true
        sleep 0.2
    done
    qm_running "$qm_jack_pid" && kill -KILL "$qm_jack_pid" 2>/dev/null
    wait "$qm_jack_pid" 2>/dev/null || true
    qm_jack_pid=""
}

# Whether the process runs (a zombie does not).
qm_running() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null)" && [[ "$state" != Z* ]]
}

qm_fuzz_options=(-timeout=10 -rss_limit_mb=2048)

# Runs a fuzz target from a work folder of new inputs, seeded with its committed corpus, which it
# only reads.
#   qm_fuzz NAME EXECUTABLE WORK_FOLDER ARTEFACT_PREFIX [libFuzzer options...]
qm_fuzz() {
    local name="$1" fuzzer="$2" work="$3" prefix="$4"
    shift 4
    local corpus="$qm_root/tests/fuzz/corpus/$name" seeds=()
    [ -d "$corpus" ] && seeds=("$corpus")
    mkdir -p "$work"
    "$fuzzer" "${qm_fuzz_options[@]}" -artifact_prefix="$prefix" "$@" "$work" "${seeds[@]}"
}

# Runs every committed input of a fuzz target once, if it has any.
#   qm_fuzz_replay NAME EXECUTABLE ARTEFACT_PREFIX
qm_fuzz_replay() {
    local corpus="$qm_root/tests/fuzz/corpus/$1"
    [ -d "$corpus" ] || return 0
    echo "-- $1: the committed corpus"
    "$2" "${qm_fuzz_options[@]}" -artifact_prefix="$3" "$corpus"/*
}
